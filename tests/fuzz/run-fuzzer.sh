#!/usr/bin/env bash
# Runs one fuzz target for a bounded time over a copy of its committed seeds,
# after running every committed crash reproducer once as a regression case.
#   run-fuzzer.sh FUZZER NAME SCRATCH SECONDS
# FUZZER is the built target, NAME picks corpus/NAME, dictionaries/NAME.dict
# and crashes/NAME beside this script; SCRATCH is a folder it may empty and
# fill (the source tree is never written). Exits 77 (skipped) when FUZZER
# was not built.
set -euo pipefail

fuzzer=$1
name=$2
scratch=$3
seconds=$4
here=$(cd "$(dirname "$0")" && pwd)

if [ ! -x "$fuzzer" ]; then
    echo "fuzz target not built: $fuzzer"
    exit 77
fi

rm -rf "$scratch"
mkdir -p "$scratch/corpus" "$scratch/artifacts" "$scratch/work"
cp "$here/corpus/$name"/* "$scratch/corpus/"
cd "$scratch/work"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1:suppressions=$here/ubsan.supp}

common=(-timeout=20 -rss_limit_mb=2048 -artifact_prefix="$scratch/artifacts/")

shopt -s nullglob
reproducers=("$here/crashes/$name"/*)
if [ ${#reproducers[@]} -gt 0 ]; then
    echo "== ${#reproducers[@]} committed reproducers"
    "$fuzzer" "${common[@]}" "${reproducers[@]}"
fi

dictionary=()
[ -f "$here/dictionaries/$name.dict" ] && dictionary=(-dict="$here/dictionaries/$name.dict")

echo "== fuzzing for $seconds s"
"$fuzzer" "${common[@]}" "${dictionary[@]}" -max_total_time="$seconds" -print_final_stats=1 "$scratch/corpus"
