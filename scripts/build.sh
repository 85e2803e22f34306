#!/usr/bin/env bash
# Configures and builds the program and its tests, warnings as errors:
#   build/       Release with Debian's build flags, as a packager builds it (package.sh makes
#                the package from it), with tests and benchmarks
#   build-asan/  AddressSanitizer and UndefinedBehaviorSanitizer, no benchmarks
#   build-tsan/  ThreadSanitizer: only the tests labelled "threads" (the connection, the window,
#                and servers that fail requests) and what they need
# The sanitizer trees are RelWithDebInfo at -O1 with line tables only (-g1), as sanitizer CI
# commonly builds: reports keep their function names and lines, and the build takes half the time.
# New sanitizer trees are built with clang where it can link the sanitizer (its runtimes come with
# the fuzzers' packages): clang builds them in about half of g++'s processor time, and the program
# is then tested as both compilers build it. A tree keeps the compiler it was made with.
# The tests' own sources build without optimisation (CATALOGUE_QUICK_TESTS), in a third of the
# time; the program's code that they test keeps each tree's flags.
# Where lld is installed, every tree links with it.
# Usage: build.sh [normal|asan|tsan|all]   (default: all)
set -euo pipefail

readonly SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
readonly JOBS="$(nproc)"

# The test programs that run under ThreadSanitizer; the fixture libraries come with them.
readonly TSAN_TARGETS=(connection_tests connection_server_tests window_tests window_fixture_tests
                       catalogue_browser_over_fixture request_fault_tests)

# build DIR [CMAKE_OPTION...] [--target TARGET...]: all targets unless some are named. A new
# tree is made with the compilers NEW_TREE_COMPILERS names (CC=... CXX=...), if any.
build() {
    local dir=$1 configure=() targets=() compilers=()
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
    # Ninja for a new tree where it is installed: it starts a target's sources while the
    # libraries they link are still being built; a tree keeps the generator it was made with.
    local generator=()
    if [[ ! -f $SOURCE/$dir/CMakeCache.txt ]]; then
        command -v ninja >/dev/null && generator=(-G Ninja)
        compilers=("${NEW_TREE_COMPILERS[@]}")
    fi
    env "${compilers[@]}" cmake -S "$SOURCE" -B "$SOURCE/$dir" "${generator[@]}" -DCATALOGUE_WERROR=ON -DCATALOGUE_QUICK_TESTS=ON \
        "${LINKER[@]}" "${configure[@]}"
    cmake --build "$SOURCE/$dir" -j "$JOBS" "${targets[@]}"
}

# lld links the large test programs in a fraction of the time of the default linker.
LINKER=()
USE_LLD=""
if command -v ld.lld >/dev/null; then
    USE_LLD=-fuse-ld=lld
    for kind in SHARED MODULE; do LINKER+=("-DCMAKE_${kind}_LINKER_FLAGS=$USE_LLD"); done
fi
cd "$SOURCE"
source "$SOURCE/scripts/packager-flags.sh"
readonly SANITIZER_FLAGS="-O1 -g1 -DNDEBUG"
readonly SANITIZER_BUILD=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCATALOGUE_BENCH=OFF
                          "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$SANITIZER_FLAGS"
                          "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$SANITIZER_FLAGS")

# clang_if_it_links FLAGS: sets NEW_TREE_COMPILERS to clang's where clang++ links a program with
# FLAGS (the sanitizer's runtime is installed), else to none (the default compilers).
clang_if_it_links() {
    NEW_TREE_COMPILERS=()
    if command -v clang >/dev/null && command -v clang++ >/dev/null &&
        echo 'int main() { return 0; }' | clang++ -x c++ "$1" -o /dev/null - 2>/dev/null; then
        NEW_TREE_COMPILERS=(CC=clang CXX=clang++)
    fi
}

NEW_TREE_COMPILERS=()
normal() {
    NEW_TREE_COMPILERS=()
    build build -DCMAKE_BUILD_TYPE=Release "-DCMAKE_C_FLAGS=$PACKAGER_CFLAGS" "-DCMAKE_CXX_FLAGS=$PACKAGER_CXXFLAGS" \
        "-DCMAKE_EXE_LINKER_FLAGS=$PACKAGER_LDFLAGS $USE_LLD"
}
asan() {
    clang_if_it_links -fsanitize=address,undefined
    build build-asan "${SANITIZER_BUILD[@]}" -DCATALOGUE_SANITIZE=ON "-DCMAKE_EXE_LINKER_FLAGS=$USE_LLD"
}
tsan() {
    clang_if_it_links -fsanitize=thread
    build build-tsan "${SANITIZER_BUILD[@]}" -DCATALOGUE_SANITIZE_THREAD=ON "-DCMAKE_EXE_LINKER_FLAGS=$USE_LLD" \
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
