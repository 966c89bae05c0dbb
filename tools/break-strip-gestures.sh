#!/bin/bash
# Checks that the strip's gesture and drawing tests notice a broken gesture:
# applies one small breakage at a time to the editor's sources, rebuilds
# lumbrant_editor_tests, runs the strip suites and prints which tests failed,
# then puts the source back. A breakage no test notices prints "none".
#
#   tools/break-strip-gestures.sh [name ...]     (default: every breakage)
#
# Run from a worktree whose editor tests already build and pass; needs xvfb-run.
# After an interrupted run, run again with CCACHE_RECACHE=1: a compile that
# outlived its make can leave the compiler cache an object of another breakage.
set -uo pipefail
cd "$(dirname "$0")/.."

filter='WaveGestures.*:WaveformStrip.*:RowReorder.*:WaveMenu.*:WaveformGeometry.*:WaveCommands.*:Refreshers.*'
logs="${BREAK_LOGS:-/tmp/break-strip-gestures}"
mkdir -p "$logs"

# name | file | exact text | its replacement (one occurrence, replaced literally)
breakages=(
"snap-off|src/editor/WaveGestures.cpp|if (snapButton.getToggleState())|if (false)"
"move-limits|src/editor/WaveGestures.cpp|d = juce::jlimit (-lo, 1.0 - hi, d);|(void) 0;"
"vertical-piece-drag|src/editor/WaveGestures.cpp|if (std::abs (moved.y) > std::abs (moved.x))|if (false)"
"right-button-menu|src/editor/WaveGestures.cpp|if (e.mods.isPopupMenu())|if (false)"
"ctrl-click-link|src/editor/WaveGestures.cpp|if (e.mods.isCommandDown() \&\& ! onStrip \&\& i != selectedRow)|if (false)"
"off-strip-channel-drag|src/editor/WaveGestures.cpp|\&\& (py < (rowTop - 12.0) * s \|\| py > (rowTop + 66.0) * s))|\&\& false)"
"grab-threshold|src/editor/WaveGestures.cpp|if (p.getDistanceFrom (pressPoint) <= 4.0f)
                return;
            const auto moved|if (p.getDistanceFrom (pressPoint) <= 0.0f)
                return;
            const auto moved"
"snap-larger-end|src/editor/WaveGestures.cpp|std::abs (a - (lo + d)) <= std::abs (b - (hi + d))|std::abs (a - (lo + d)) >= std::abs (b - (hi + d))"
"mix-falls-back-to-copy|src/editor/RowReorder.cpp|(float) channelDragRange[1])|(float) channelDragRange[1]) || processorRef.copyChannelSample (src, dst)"
"menu-keep-rule|src/editor/WaveMenu.cpp|q >= lo - 0.002 \&\& q <= hi + 0.002|q >= lo \&\& q <= hi"
"right-button-no-select|src/editor/WaveGestures.cpp|if (i != selectedRow)
            selectVisualChannel (i);|if (i != selectedRow \&\& ! e.mods.isPopupMenu())
            selectVisualChannel (i);"
"fade-in-dot|src/editor/WaveGestures.cpp|fadeInKnob.setValue (juce::jlimit (0.0, 0.49, (f - ts) / len), juce::sendNotificationAsync);|(void) 0;"
"repeat-bar-drag|src/editor/WaveGestures.cpp|start = snapMagnet (trimAtPress[0] + f - pressFraction, \&line);|start = trimAtPress[0];"
"wheel-zooms|src/editor/WaveformView.cpp|waveZoom = step.zoom;|(void) 0;"
"wheel-anchor|src/editor/WaveformView.cpp|const double u = (px - geo::stripX * s) / std::max (geo::stripWidth * s, 1.0);|const double u = 0.5;"
"per-row-zoom|src/editor/Refreshers.cpp|waveZoom = rowZoom[(size_t) r];
        waveCentre = rowCentre[(size_t) r];|(void) 0;"
"wheel-selects-row|src/editor/WaveformView.cpp|if (hit != selectedRow)
        selectVisualChannel (hit);|(void) 0;"
"trim-shading|src/editor/WaveformStrip.cpp|g.setColour (juce::Colours::black.withAlpha (0.58f));|g.setColour (juce::Colours::transparentBlack);"
"trim-handles|src/editor/WaveformStrip.cpp|handle (xs, xs + 2.5f * s);|(void) 0;"
"selection-fill|src/editor/WaveformStrip.cpp|g.setColour (yellow.withAlpha (0.2f));|g.setColour (yellow.withAlpha (0.0f));"
"magnet-line|src/editor/WaveformStrip.cpp|if (magnetLine >= 0.0 \&\& (selecting|if (false \&\& (selecting"
"repeat-bar-picture|src/editor/WaveformStrip.cpp|g.fillRoundedRectangle (juce::Rectangle<float> (xs, Y + s, xe - xs, 10.0f * s), 2.0f);|(void) 0;"
"play-line-selected|src/editor/WaveformStrip.cpp|g.setColour (selected ? yellow : juce::Colours::white.withAlpha (0.85f));|g.setColour (juce::Colours::white.withAlpha (0.85f));"
"play-line-other-rows|src/editor/WaveformStrip.cpp|play = processorRef.lanePlayPositions[(size_t) lane].load (std::memory_order_relaxed);|(void) 0;"
"grid-ignores-zoom|src/editor/WaveformStrip.cpp|paintWaveGrid (g, r, strip, start, vf, t, s);|paintWaveGrid (g, r, strip, 0.0, 1.0, t, s);"
"bar-number-text|src/editor/WaveformStrip.cpp|juce::String (j / (4 * d) + 1)|juce::String (j / (4 * d))"
"bar-numbers-unclipped|src/editor/WaveformStrip.cpp|g.reduceClipRegion (strip.toNearestInt());
            g.setColour (barInk|g.setColour (barInk"
"fade-out-dot|src/editor/WaveGestures.cpp|fadeOutKnob.setValue (juce::jlimit (0.0, 0.49, (te - f) / len), juce::sendNotificationAsync);|(void) 0;"
"repeat-bar-end-stop|src/editor/WaveGestures.cpp|start = start < 0.0 ? 0.0 : std::min (start, 1.0 - w);|start = std::max (start, 0.0);"
"bar-numbers-off|src/editor/WaveformStrip.cpp|if (bar \&\& numbers \&\& j < n)|if (false)"
)

touched=""
revert()
{
    [ -n "$touched" ] && git checkout -- "$touched"
    touched=""
}
trap revert EXIT INT TERM

# Only the library and the editor tests: a Makefile build's "/fast" targets skip
# relinking the other test binaries that share the precompiled header.
build()
{
    local jobs="${LUMBRANT_JOBS:-3}"
    if [ -f build/Makefile ]; then
        { make -C build -j "$jobs" Lumbrant/fast && make -C build -j "$jobs" lumbrant_editor_tests/fast; } > "$1" 2>&1
    else
        CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache LUMBRANT_JOBS="$jobs" \
            bash scripts/build.sh release --target lumbrant_editor_tests > "$1" 2>&1
    fi
}

# failures LOG BINARY: runs the strip suites of BINARY and prints the failed tests.
failures()
{
    xvfb-run -a "$2" --gtest_filter="$filter" > "$1" 2>&1
    local failed
    failed=$(grep -o '^\[  FAILED  \] [A-Za-z0-9_]*\.[A-Za-z0-9_]*' "$1" | sed 's/.*\] //' | sort -u | paste -sd ' ')
    if [ -n "$failed" ]; then echo "$failed"; elif grep -q '^\[  PASSED  \]' "$1"; then echo none; else echo "CRASHED (see $1)"; fi
}

running="" tester=""
report()
{
    [ -z "$running" ] && return
    wait "$tester"
    printf '%-24s %s\n' "$running" "$(cat "$logs/$running.result")"
    running=""
}

printf '%-24s %s\n' breakage "failed tests"
for entry in "${breakages[@]}"; do
    IFS="|" read name file from to <<< "${entry//$'\n'/$'\x01'}"
    from="${from//$'\x01'/$'\n'}"
    to="${to//$'\x01'/$'\n'}"
    if [ $# -gt 0 ] && [[ " $* " != *" $name "* ]]; then continue; fi
    touched="$file"
    if ! FROM="$from" TO="$to" perl -0pi -e '$n = s/\Q$ENV{FROM}\E/$ENV{TO}/g; END { $? = ($n == 1 ? 0 : 1) }' "$file" \
        || git diff --quiet -- "$file"; then
        printf '%-24s %s\n' "$name" "NOT APPLIED: the text is not once in $file"
        revert
        continue
    fi
    if ! build "$logs/$name.build.log"; then
        printf '%-24s %s\n' "$name" "BUILD FAILED (see $logs/$name.build.log)"
        revert
        continue
    fi
    # The tests run on a copy while the next breakage builds.
    cp build/lumbrant_editor_tests "$logs/$name.bin"
    revert
    report
    (failures "$logs/$name.test.log" "$logs/$name.bin" > "$logs/$name.result"; rm -f "$logs/$name.bin") &
    running="$name" tester=$!
done
report
# Leave the binary built from the untouched sources.
build "$logs/restore.build.log" || echo "rebuilding the untouched sources failed" >&2
