#!/usr/bin/env bash
# Ardour's offline export of a saved state against the plug-in's own render of
# it, per half-second window: the correlation of the left channel, the peak
# difference, and the best correlation within +-64 samples (the export can land
# a few samples off). The own render (lumbrant-render --vst3) tells the module
# the tempo before the state goes in, so its loops are fitted from the start; a
# window where the export does not correlate is one where its loops were not.
#
#   bash tools/host-check/compare.sh BUNDLE STATE_FILE BPM SECONDS [LUMBRANT_RENDER]
#
# LUMBRANT_RENDER defaults to build/tools/lumbrant-render of this checkout. Both
# renders start at bar 1 on sample 0 at 44.1 kHz.
# The fault is a race between the export and the plug-in's wall-clock wait, so
# the export runs HOST_CHECK_RUNS times (default 3): a plug-in without the fault
# passes every run; with it, a run on a busy machine can still pass by luck.
set -euo pipefail

if [ $# -lt 4 ] || [ $# -gt 5 ]; then
    echo "usage: $0 BUNDLE STATE_FILE BPM SECONDS [LUMBRANT_RENDER]" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
render=${5:-$here/../../build/tools/lumbrant-render}
[ -x "$render" ] || { echo "$0: no lumbrant-render at $render" >&2; exit 2; }
runs=${HOST_CHECK_RUNS:-3}

out=$(mktemp -d /tmp/host-compare.XXXXXX)
echo "files in $out"
HOME=$out/home "$render" --vst3 "$1" --state-in "$2" --bpm "$3" --seconds "$4" --out "$out/own.wav" > "$out/own.log"

failed=0
for run in $(seq 1 "$runs"); do
    echo "== run $run of $runs"
    if ! bash "$here/offline-export.sh" "$1" "$2" "$3" "$4" "$out/host$run.wav"; then
        failed=$((failed + 1))
        continue
    fi
    python3 "$here/cmpwav.py" "$out/host$run.wav" "$out/own.wav" 0.5 64 | tee "$out/windows$run.txt"
    # With the loops fitted before the export starts, every window reaches 0.97
    # or more here; one below 0.9 is a stretch of the export with unfitted loops.
    awk '$3 == "corr" { n++; if ($9 !~ /^-?[0-9.]+$/ || $9 + 0 < 0.9) bad++ }
         END { printf "run: %d of %d windows below 0.9\n", bad, n; exit bad ? 1 : 0 }' "$out/windows$run.txt" \
        || failed=$((failed + 1))
done

if [ "$failed" -gt 0 ]; then
    echo "FAIL: $failed of $runs runs with windows that do not match (or no export)"
    exit 1
fi
echo "PASS: all $runs runs match in every window"
