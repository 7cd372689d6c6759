#!/usr/bin/env bash
# The benchmark built for Linux and for Windows (run under Wine), one after the
# other on this machine, and one table of both: median ns per sample of each
# engine version, the plain framework chain and the bare recurrences. Not part
# of the test command. Builds what it runs first:
#   scripts/bench-windows.sh [extra benchmark flags...]
# (TRELVANE_BUILD_DIR, default build; TRELVANE_WINDOWS_BUILD_DIR, default
# build-windows.) The other equalisers are LV2 plug-ins, which the Windows
# build cannot host; they are left out of both.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
linux_build=$(realpath -m "${TRELVANE_BUILD_DIR:-$root/build}")
windows_build=$(realpath -m "${TRELVANE_WINDOWS_BUILD_DIR:-$root/build-windows}")
command -v wine >/dev/null || { echo "wine is missing (Debian package wine64)"; exit 1; }

cmake -S "$root" -B "$linux_build" -DCMAKE_BUILD_TYPE=Release -DTRELVANE_BUILD_BENCH=ON >/dev/null
cmake --build "$linux_build" -j "$(nproc)" --target trelvane-bench >/dev/null
"$root/scripts/build-windows.sh" "$windows_build" >/dev/null
windows_bench=$windows_build/trelvane/bench/trelvane-bench.exe
[ -f "$windows_bench" ] || { echo "no $windows_bench: see $windows_build/third_party/benchmark-fetch.log"; exit 1; }

export WINEPREFIX=${WINEPREFIX:-$windows_build/wine-prefix} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
filter='^(Ours|Baseline|Limit)'
winpath() { local p; p=$(realpath -m "$1"); echo "Z:${p//\//\\}"; }

echo "Linux benchmark..." >&2
"$linux_build/bench/trelvane-bench" --benchmark_filter="$filter" \
    --benchmark_out="$work/linux.json" --benchmark_out_format=json "$@" >"$work/linux.txt"
echo "Windows benchmark under Wine..." >&2
wine "$windows_bench" --benchmark_filter="$filter" \
    --benchmark_out="$(winpath "$work/windows.json")" --benchmark_out_format=json "$@" >"$work/windows.txt" 2>/dev/null

python3 - "$work/linux.json" "$work/windows.json" <<'PY'
import json, sys

def medians(path):
    data = json.load(open(path))
    rows = {}
    for b in data["benchmarks"]:
        # The median of repeated runs, or the single run.
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        name = b.get("run_name", b["name"])
        scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[b.get("time_unit", "ns")]
        rows[name] = b["real_time"] * scale / b["samples"]
    return rows, data["context"]

linux, context = medians(sys.argv[1])
windows, _ = medians(sys.argv[2])
print(f"{context.get('num_cpus')} cores at {context.get('mhz_per_cpu')} MHz, {context.get('date')}; median ns per sample")
print(f"| {'benchmark':<28} | {'Linux':>8} | {'Windows (Wine)':>14} | {'Windows/Linux':>13} |")
print(f"|{'-' * 30}|{'-' * 10}:|{'-' * 15}:|{'-' * 14}:|")
def order(name):
    # By benchmark, then block size.
    base, _, size = name.partition("/")
    return (base, int(size) if size.isdigit() else 0)

for name in sorted(linux, key=order):
    if name in windows:
        print(f"| {name:<28} | {linux[name]:8.2f} | {windows[name]:14.2f} | {windows[name] / linux[name]:13.2f} |")
PY
