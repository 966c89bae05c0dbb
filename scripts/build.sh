#!/bin/bash
# Configures and builds one configuration.
#   scripts/build.sh [release|address|thread] [extra cmake --build arguments]
# release -> build/, address -> build-asan/ (AddressSanitizer + UBSan),
# thread -> build-tsan/ (ThreadSanitizer).
set -euo pipefail
cd "$(dirname "$0")/.."

kind="${1:-release}"
shift || true
# LUMBRANT_JOBS limits the parallel compile jobs (default: every core).
jobs="${LUMBRANT_JOBS:-$(nproc)}"

# Sanitizer builds optimise lightly and keep line tables only: reports still
# name file and line, and the build is much quicker than a full debug build.
sanitized=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
           "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" -DLUMBRANT_BENCHMARKS=OFF)

case "$kind" in
    release) dir=build;      args=(-DCMAKE_BUILD_TYPE=Release) ;;
    address) dir=build-asan; args=("${sanitized[@]}" -DLUMBRANT_SANITIZE=address) ;;
    thread)  dir=build-tsan; args=("${sanitized[@]}" -DLUMBRANT_SANITIZE=thread) ;;
    *) echo "unknown build kind: $kind" >&2; exit 2 ;;
esac

cmake -S . -B "$dir" "${args[@]}" > /dev/null
cmake --build "$dir" -j "$jobs" "$@"
