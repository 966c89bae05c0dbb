#!/bin/bash
# Sets up a fresh Debian 12 machine, builds LUMBRANT and runs the main job:
# the headless host renders a groove to a WAV file (groove.wav by default).
# Extra arguments go to lumbrant-render.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/build.sh release --target lumbrant-render Lumbrant_VST3

./build/tools/lumbrant-render --vst3 build/Lumbrant_artefacts/Release/VST3/LUMBRANT.vst3 --bpm 124 --seconds 8 --out groove.wav "$@"
