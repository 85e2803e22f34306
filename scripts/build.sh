#!/usr/bin/env bash
# Configures and builds the program and its tests, warnings as errors:
#   build/       Release, as a packager builds it, with tests and benchmarks
#   build-asan/  RelWithDebInfo with AddressSanitizer and UndefinedBehaviorSanitizer, no benchmarks
# Usage: build.sh [normal|asan|all]   (default: all)
set -euo pipefail

readonly SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
readonly JOBS="$(nproc)"

build() {
    local dir=$1
    shift
    echo "== building $dir/"
    cmake -S "$SOURCE" -B "$SOURCE/$dir" -DCATALOGUE_WERROR=ON "$@"
    cmake --build "$SOURCE/$dir" -j "$JOBS"
}

normal() { build build -DCMAKE_BUILD_TYPE=Release; }
asan() { build build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCATALOGUE_SANITIZE=ON -DCATALOGUE_BENCH=OFF; }

case ${1:-all} in
normal) normal ;;
asan) asan ;;
all)
    normal
    asan
    ;;
*)
    echo "usage: build.sh [normal|asan|all]" >&2
    exit 2
    ;;
esac
