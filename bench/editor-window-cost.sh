#!/usr/bin/env bash
# The window's cost as a host pays it: the release VST3 hosted by
# lumbrant-render, a nine-lane groove restored from a saved state, audio in
# real time, the window's own timers. Prints one markdown row per window size,
# playing and stopped.
#
#   xvfb-run -a bash bench/editor-window-cost.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
build=${1:-build}
seconds=${2:-10}
tool=$(find "$build/tools" -name lumbrant-render -type f -perm -u+x | head -n1)
bundle="$build/Lumbrant_artefacts/Release/VST3/LUMBRANT.vst3"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME"

# A nine-lane groove of the demo pack, saved as a host would save it.
"$tool" --bars 1 --out "$work/groove.wav" --state-out "$work/state.bin" > "$work/generate.txt"

field() { sed -n "s/^$1: \([0-9.]*\).*/\1/p" "$2" | head -n1; }

echo "| window | playing: cpu | playing: ticks/s | stopped: cpu | stopped: ticks/s |"
echo "|---|---|---|---|---|"
for size in 1000x513 1536x787 1752x898 2560x1312 3840x2160 5120x2880; do
    row="| $size"
    for mode in playing stopped; do
        extra=()
        [ "$mode" = stopped ] && extra=(--host-stopped)
        out="$work/$size-$mode.txt"
        "$tool" --vst3 "$bundle" --state-in "$work/state.bin" --editor "$size" \
                --editor-seconds "$seconds" "${extra[@]}" > "$out" 2>&1 || true
        row="$row | $(field 'editor cpu' "$out") % | $(field 'editor ticks' "$out")"
    done
    echo "$row |"
done

# The opening size on a display of scale 2, as a host on a high-density screen
# tells the window through the VST3 content scale: its size is in device pixels.
row="| 1536x787 at scale 2"
for mode in playing stopped; do
    extra=()
    [ "$mode" = stopped ] && extra=(--host-stopped)
    out="$work/scale2-$mode.txt"
    "$tool" --vst3 "$bundle" --state-in "$work/state.bin" --editor 3072x1574 --editor-scale 2 \
            --editor-seconds "$seconds" "${extra[@]}" > "$out" 2>&1 || true
    row="$row | $(field 'editor cpu' "$out") % | $(field 'editor ticks' "$out")"
done
echo "$row |"
