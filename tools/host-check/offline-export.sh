#!/usr/bin/env bash
# Outside check of an offline export through a real host, Ardour 7 (Debian's
# package, headless, dummy audio backend): a session holding LUMBRANT with a
# saved state is made, then reopened and its master exported at once, as a user
# who opens a project and exports it straight away. Ardour's export runs the
# session in freewheel, so the plug-in sees non-realtime blocks from the start.
#
#   bash tools/host-check/offline-export.sh BUNDLE STATE_FILE BPM SECONDS OUT.wav
#
# STATE_FILE holds the plug-in's own state bytes (lumbrant-render --state-out).
# The state names its samples by absolute path, so they must still be there.
# OUT.wav is 32-bit float at 44.1 kHz (lumbrant-render's rate), from bar 1.
# HOST_CHECK_KEEP=1 keeps the work folder (session, plug-in log) and says where.
set -euo pipefail

if [ $# -ne 5 ]; then
    echo "usage: $0 BUNDLE STATE_FILE BPM SECONDS OUT.wav" >&2
    exit 2
fi
bundle=$(realpath "$1"); state=$(realpath "$2"); bpm=$3; seconds=$4
out=$(realpath -m "$5")
here=$(cd "$(dirname "$0")" && pwd)
rate=44100

for tool in ardour7-lua ardour7-export python3; do
    command -v "$tool" >/dev/null || { echo "$0: $tool missing (apt-get install ardour python3)" >&2; exit 2; }
done
[ -d "$bundle" ] || { echo "$0: no bundle at $bundle" >&2; exit 2; }
[ -f "$state" ] || { echo "$0: no state file at $state" >&2; exit 2; }

work=$(mktemp -d /tmp/host-check.XXXXXX)
if [ "${HOST_CHECK_KEEP:-0}" = 1 ]; then
    echo "work folder: $work"
else
    trap 'rm -rf "$work"' EXIT
fi

# A fresh HOME: no Ardour configuration, plug-in cache or LUMBRANT data of the user's.
export HOME=$work/home
mkdir -p "$HOME/.vst3"
cp -r "$bundle" "$HOME/.vst3/"
# Ardour trusts its scan cache only when it is newer than the module; the
# copy is dated back a minute so that the scan below is trusted.
find "$HOME/.vst3" -exec touch -d '-1 minute' {} +

# The Lua tool and the export tool read only the scan cache and never scan, so
# the scan runs first, with Ardour's own scanner.
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q \
    "$HOME/.vst3/$(basename "$bundle")" > "$work/scan.log" 2>&1 \
    || { cat "$work/scan.log" >&2; echo "$0: Ardour's VST3 scan failed" >&2; exit 1; }

# Ardour picks its AVX-512 routines when the processor has them, and its session
# teardown may then abort; ARDOUR_FPU_FLAGS overrides what it detects, as the
# sum of its flags: 0x1 flush-to-zero, 0x2 denormals-are-zero, 0x4 SSE, 0x8 SSE2,
# 0x10 AVX, 0x40 FMA (0x80 AVX-512F is the one left out).
if grep -qw avx512f /proc/cpuinfo; then
    flags=0
    grep -qw sse /proc/cpuinfo && flags=$((flags | 0x5))
    grep -qw sse2 /proc/cpuinfo && flags=$((flags | 0xa))
    grep -qw avx /proc/cpuinfo && flags=$((flags | 0x10))
    grep -qw fma /proc/cpuinfo && flags=$((flags | 0x40))
    export ARDOUR_FPU_FLAGS=$flags
fi

session=$work/session
if ! ardour7-lua "$here/make-session.lua" "$session" lumbrant-check "$rate" "$bpm" "$seconds" > "$work/make.log" 2>&1 \
    || ! grep -q '^make-session: saved' "$work/make.log"; then
    cat "$work/make.log" >&2
    echo "$0: the session was not made" >&2
    exit 1
fi
python3 "$here/patch-session.py" "$session/lumbrant-check.ardour" "$state"

# Reopen and export at once: ardour7-export loads the session and starts the
# export straight away, with no realtime cycles worth speaking of in between.
# How soon it starts decides whether the plug-in had time to fit its loops
# before it; on a busy machine (a build alongside) the reopen can drag on long
# enough for that, so the export gets the processor first (nice needs root to
# raise priority, and only warns without it).
# The headless export itself stalls now and then before it starts (its main
# thread waits on the butler, with or without LUMBRANT in the session: 2 of 12
# with a stock synth here); such an attempt is killed and the reopen repeated.
limit=${HOST_CHECK_TIMEOUT:-90}
for attempt in 1 2 3; do
    rm -f "$out"
    status=0
    nice -n -10 timeout "$limit" ardour7-export -b float -o "$out" "$session" lumbrant-check \
        > "$work/export.log" 2>&1 || status=$?
    [ "$status" = 124 ] || break
    echo "$0: attempt $attempt: the export did not finish within $limit s" >&2
done
if [ "$status" != 0 ] || [ ! -s "$out" ] || [ "$(stat -c %s "$out")" -le 100 ]; then
    tr '\r' '\n' < "$work/export.log" >&2
    echo "$0: Ardour's export failed (exit $status)" >&2
    exit 1
fi
echo "exported $out"
