#!/usr/bin/env bash
# Configures and builds the program and its tests:
#   build/       RelWithDebInfo, with benchmarks
#   build-asan/  RelWithDebInfo with AddressSanitizer and UndefinedBehaviorSanitizer, no benchmarks
# Usage: build.sh [normal|asan|all]   (default: all)
set -euo pipefail

readonly SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
readonly JOBS="$(nproc)"

build() {
    local dir=$1
    shift
    echo "== building $dir/"
    cmake -S "$SOURCE" -B "$SOURCE/$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
    cmake --build "$SOURCE/$dir" -j "$JOBS"
}

case ${1:-all} in
normal) build build ;;
asan) build build-asan -DCATALOGUE_SANITIZE=ON -DCATALOGUE_BENCH=OFF ;;
all)
    build build
    build build-asan -DCATALOGUE_SANITIZE=ON -DCATALOGUE_BENCH=OFF
    ;;
*)
    echo "usage: build.sh [normal|asan|all]" >&2
    exit 2
    ;;
esac
