#!/usr/bin/env bash
# Runs one conformance checker on the VST3 bundle and turns its verdict into
# an exit status: 0 passed, 1 failed, 77 skipped (checker not on this machine).
#   run-checker.sh vst3-validator|pluginval TOOLS_FOLDER BUNDLE
set -uo pipefail

checker=$1
tools=$2
bundle=$(realpath "$3")
tool="$tools/$checker"

if [ ! -x "$tool" ]; then
    echo "SKIPPED: $checker not found at $tool (the checkers are not part of the project)"
    exit 77
fi
if [ ! -d "$bundle" ]; then
    echo "FAILED: no bundle at $bundle"
    exit 1
fi

log=$(mktemp)
trap 'rm -f "$log"' EXIT

case "$checker" in
    vst3-validator)
        "$tool" -e -l "$bundle" >"$log" 2>&1
        status=$?
        tail -n 25 "$log"
        summary=$(grep -E "Result: [0-9]+ tests passed, [0-9]+ tests failed" "$log" | tail -n 1)
        if [ $status -ne 0 ] || [ -z "$summary" ] || ! grep -qE ", 0 tests failed" <<<"$summary"; then
            echo "FAILED: vst3-validator (exit $status): ${summary:-no result line}"
            grep -nE "\[(Failed|Error)\]|FAILED" "$log" | head -n 40
            exit 1
        fi
        echo "PASSED: $summary"
        ;;
    pluginval)
        if ! command -v xvfb-run >/dev/null; then
            echo "FAILED: xvfb-run is missing (Debian packages xvfb and xauth)"
            exit 1
        fi
        # Its own settings and logs stay out of the user's home folder.
        home=$(mktemp -d)
        HOME="$home" xvfb-run -a "$tool" --strictness-level 10 --validate "$bundle" >"$log" 2>&1
        status=$?
        rm -rf "$home"
        tail -n 25 "$log"
        if [ $status -ne 0 ] || ! tail -n 5 "$log" | grep -q "SUCCESS"; then
            echo "FAILED: pluginval (exit $status)"
            grep -nE "FAILED|\*\*\*|!!!" "$log" | head -n 40
            exit 1
        fi
        echo "PASSED: pluginval at strictness 10"
        ;;
    *)
        echo "unknown checker $checker"
        exit 2
        ;;
esac
