#!/usr/bin/env bash
# The DSP core's tests, built for Windows, under Wine: every vector path this
# processor has (the bit-exactness tests run each one against the plain
# loop), and the DSP fingerprint of every path identical to the Linux
# build's: the same designs and the same output bits on both systems.
#   run-dsp.sh WINDOWS_BUILD LINUX_FINGERPRINT
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
linux_fingerprint=$2
need_wine

status=0
for t in trelvane-dsp-tests trelvane-bitexact-tests; do
    echo "== $t.exe under Wine"
    wine "$windows_tree/tests/windows/$t.exe" --gtest_brief=1 2>&1 | tr -d '\r' | tee "$windows_build/$t.log" | tail -n 15
    [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
    grep -q "PASSED" "$windows_build/$t.log" || status=1
done
# Every path the processor has ran: no path skipped for want of instructions
# that Linux has (the same machine).
skipped=$(grep -c "this processor has no" "$windows_build/trelvane-bitexact-tests.log")
linux_skipped=$("$linux_fingerprint" | grep -c "not on this processor")
echo "vector paths missing on this processor: $linux_skipped (bit-exactness cases skipped under Wine: $skipped)"
[ "$linux_skipped" -gt 0 ] || [ "$skipped" -eq 0 ] || { echo "FAILED: Wine skipped paths that the processor has"; status=1; }

"$linux_fingerprint" >"$windows_build/fingerprint-linux.txt" || status=1
wine "$windows_tree/tests/windows/trelvane-dsp-fingerprint.exe" 2>/dev/null | tr -d '\r' >"$windows_build/fingerprint-windows.txt" || status=1
if diff "$windows_build/fingerprint-linux.txt" "$windows_build/fingerprint-windows.txt"; then
    echo "identical: DSP fingerprints of $(grep -c case "$windows_build/fingerprint-linux.txt") cases on the paths $(cut -d' ' -f1 "$windows_build/fingerprint-linux.txt" | sort -u | tr '\n' ' ')"
else
    echo "FAILED: the Windows DSP core computes other bits than Linux's (above: < Linux, > Windows)"
    status=1
fi
[ $status -eq 0 ] && echo "PASSED: DSP core tests under Wine, bit-exact with Linux"
exit $status
