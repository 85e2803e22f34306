#!/usr/bin/env bash
# Configures and builds the program and its tests, warnings as errors:
#   build/       Release, as a packager builds it, with tests and benchmarks
#   build-asan/  RelWithDebInfo with AddressSanitizer and UndefinedBehaviorSanitizer, no benchmarks
#   build-tsan/  RelWithDebInfo with ThreadSanitizer: only the tests labelled "threads" (the
#                connection, the window, and servers that fail requests) and what they need
# Usage: build.sh [normal|asan|tsan|all]   (default: all)
set -euo pipefail

readonly SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
readonly JOBS="$(nproc)"

# The test programs that run under ThreadSanitizer; the fixture libraries come with them.
readonly TSAN_TARGETS=(connection_tests connection_server_tests window_tests window_fixture_tests
                       catalogue_browser_over_fixture request_fault_tests)

# build DIR [CMAKE_OPTION...] [--target TARGET...]: all targets unless some are named.
build() {
    local dir=$1 configure=() targets=()
    shift
    while (($# > 0)); do
        if [[ $1 == --target ]]; then
            shift
            targets=(--target "$@")
            break
        fi
        configure+=("$1")
        shift
    done
    echo "== building $dir/"
    cmake -S "$SOURCE" -B "$SOURCE/$dir" -DCATALOGUE_WERROR=ON "${configure[@]}"
    cmake --build "$SOURCE/$dir" -j "$JOBS" "${targets[@]}"
}

normal() { build build -DCMAKE_BUILD_TYPE=Release; }
asan() { build build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCATALOGUE_SANITIZE=ON -DCATALOGUE_BENCH=OFF; }
tsan() {
    build build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCATALOGUE_SANITIZE_THREAD=ON -DCATALOGUE_BENCH=OFF \
        --target "${TSAN_TARGETS[@]}"
}

case ${1:-all} in
normal) normal ;;
asan) asan ;;
tsan) tsan ;;
all)
    normal
    asan
    tsan
    ;;
*)
    echo "usage: build.sh [normal|asan|tsan|all]" >&2
    exit 2
    ;;
esac
