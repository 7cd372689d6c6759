#!/usr/bin/env bash
# The Windows Trelvane.clap under Wine, loaded as a CLAP host loads it
# (trelvane-clap-check.exe): clap_entry, the factory's one descriptor with
# Trelvane's id, name, vendor and version, the plug-in created, initialised,
# activated and taken down. Skipped where the build has no CLAP (no
# clap-juce-extensions beside the project).
#   run-clap.sh WINDOWS_BUILD
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
need_wine
grep -q '^TRELVANE_HAVE_CLAP:INTERNAL=ON' "$windows_tree/CMakeCache.txt" \
    || skip "the Windows build has no CLAP: clap-juce-extensions was not found (README, \"CLAP\")"

clap=$windows_tree/Trelvane_artefacts/Release/CLAP/Trelvane.clap
check=$windows_tree/tests/windows/trelvane-clap-check.exe
[ -f "$clap" ] && [ -f "$check" ] || fail "the Windows build made no $clap or $check"
output=$(wine "$check" "$(winpath "$clap")" 2>&1 | tr -d '\r')
status=$?
echo "$output"
[ $status -eq 0 ] || fail "trelvane-clap-check.exe (exit $status)"
grep -qF 'CLAP plug-in: audio.quav.trelvane "Trelvane" by QUAV, version 1.0.8' <<<"$output" \
    || fail "the descriptor is not Trelvane's"
echo "PASSED: the Windows CLAP loads and runs its set-up in a host"
