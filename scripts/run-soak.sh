#!/usr/bin/env bash
# The long run under load: automation of all forty parameters, program
# selection, state saving and restoring and re-preparing at 8 kHz to 192 kHz
# with blocks of 0 to 8192 samples, on three threads, under ThreadSanitizer,
# with no allocation allowed on the audio thread. Ten minutes unless
# TRELVANE_SOAK_SECONDS says otherwise. Not part of scripts/run-tests.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build_dir=${TRELVANE_BUILD_DIR:-build}
jobs=${TRELVANE_JOBS:-$(nproc)}

cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build_dir" -j "$jobs" --target trelvane-soak-tsan
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    "$build_dir/tests/trelvane-soak-tsan_artefacts/Release/trelvane-soak-tsan"
