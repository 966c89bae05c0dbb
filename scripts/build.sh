#!/bin/bash
# Configures and builds one configuration.
#   scripts/build.sh [release|address|thread] [extra cmake --build arguments]
# release -> build/, address -> build-asan/ (AddressSanitizer + UBSan),
# thread -> build-tsan/ (ThreadSanitizer).
set -euo pipefail
cd "$(dirname "$0")/.."

kind="${1:-release}"
shift || true
jobs="$(nproc)"

case "$kind" in
    release) dir=build;      args=(-DCMAKE_BUILD_TYPE=Release) ;;
    address) dir=build-asan; args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMBRANT_SANITIZE=address -DLUMBRANT_BENCHMARKS=OFF) ;;
    thread)  dir=build-tsan; args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMBRANT_SANITIZE=thread -DLUMBRANT_BENCHMARKS=OFF) ;;
    *) echo "unknown build kind: $kind" >&2; exit 2 ;;
esac

cmake -S . -B "$dir" "${args[@]}" > /dev/null
cmake --build "$dir" -j "$jobs" "$@"
