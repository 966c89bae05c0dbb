#!/bin/bash
# Sets up a fresh Debian 12 machine, builds, and passes the tests:
# the whole suite in a release build, the suite again under AddressSanitizer
# with UndefinedBehaviorSanitizer (less the end-to-end runs that only check a
# sound or a picture), and the concurrency stress tests under ThreadSanitizer.
# Tests that open a window run under a virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

export CTEST_OUTPUT_ON_FAILURE=1
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_odr_violation=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
jobs="$(nproc)"

run_ctest() {
    local dir="$1"; shift
    xvfb-run -a ctest --test-dir "$dir" -j "$jobs" --timeout 900 "$@"
}

echo "== release build"
bash scripts/build.sh release
run_ctest build

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
bash scripts/build.sh address
# The end-to-end runs that only check a groove's sound or a window's picture
# walk paths the in-process suites already walk under the sanitizers; the
# render tool's refusals of bad input and the module's host-facing tests stay.
run_ctest build-asan -E '^(GrooveRender\.(Steps|ChordLoops|LoopsFollow|FillsEvery|WithoutALibrary)|LaneEffectsRender\.(StereoHost|TheDelayEcho|SwitchingTheBass|TheEqualiser)|StateRender\.AStateSaved|OfflineRender(OfRetriedLoops)?\.|ExportTool\.Exports|WaveformEditRender\.(ARegionGain|AnUndone|ACleared)|EditorPng\.(ASelectedRow|WritesTheWindow|TheCanvas|ShowOpens|TheSizePasses|ListControls)|EditorActionsTool\.(Stems|TheUpdateDocument|BounceWrites))'

echo "== ThreadSanitizer build (concurrency stress tests)"
# Only the binaries that hold stress tests are built here.
bash scripts/build.sh thread --target lumbrant_processor_tests lumbrant_library_tests
run_ctest build-tsan -R "Stress"
