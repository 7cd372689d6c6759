#!/usr/bin/env bash
# Steinberg's validator for Windows (run under Wine) on the Windows bundle,
# all tests including the extensive ones: 0 failures. The validator is a tool
# beside the project, not part of it: without it the test is skipped.
#   run-validator.sh WINDOWS_BUILD TOOLS_FOLDER
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
validator=$2/win64/validator.exe
[ -f "$validator" ] || skip "the Windows validator is not at $validator (the checkers are not part of the project)"
need_wine

bundle=$windows_tree/Trelvane_artefacts/Release/VST3/Trelvane.vst3
log=$windows_build/validator.log
wine "$validator" -e -l "$(winpath "$bundle")" >"$log" 2>&1
status=$?
tr -d '\r' <"$log" | tail -n 25
summary=$(tr -d '\r' <"$log" | grep -E "Result: [0-9]+ tests passed, [0-9]+ tests failed" | tail -n 1)
if [ $status -ne 0 ] || [ -z "$summary" ] || ! grep -qE ", 0 tests failed" <<<"$summary"; then
    echo "FAILED: the Windows validator (exit $status): ${summary:-no result line}"
    grep -naE "\[(Failed|Error)\]|FAILED" "$log" | head -n 40
    exit 1
fi
echo "PASSED: Windows validator: $summary"
