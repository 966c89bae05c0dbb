#!/bin/bash
# Sets up a fresh Debian 12 machine, builds LUMBRANT and runs the main job: the
# headless host indexes a sample library, sends GENERATE ALL and renders the
# groove to groove.wav. Without --library it synthesises a small demo pack in
# the data folder and uses that. Extra arguments go to lumbrant-render, e.g.
#   bash scripts/groove.sh --library ~/Samples/MyPack --bpm 126 --key "F min"
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/build.sh release --target lumbrant-render Lumbrant_VST3

./build/tools/lumbrant-render --bpm 124 --bars 8 --out groove.wav "$@"
