#!/usr/bin/env bash
# Builds the libFuzzer targets in build-fuzz/ and runs them side by side, each for SECONDS
# (default 60) on a fresh copy of its seed corpus under build-fuzz/fuzz/.
# Exits non-zero on any finding (crash, failed check, leak, undefined
# behaviour, hang); the input that caused it is kept in
# build-fuzz/fuzz/<fuzzer>/findings/. Needs clang and its runtime
# (clang, libclang-rt-dev); installs nothing itself.
# Usage: scripts/fuzz.sh [SECONDS | --build-only]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

readonly RUN_SECONDS=${1:-60}
readonly BUILD=build-fuzz
readonly FUZZERS=(description statement result)

if [[ $RUN_SECONDS != --build-only ]] && { ! [[ $RUN_SECONDS =~ ^[0-9]+$ ]] || ((RUN_SECONDS == 0)); }; then
    echo "usage: scripts/fuzz.sh [SECONDS | --build-only]" >&2
    exit 2
fi

CC=clang CXX=clang++ cmake -S . -B "$BUILD" -DCATALOGUE_FUZZ=ON -DCATALOGUE_GUI=OFF \
    -DCATALOGUE_TESTS=OFF -DCATALOGUE_BENCH=OFF -DCATALOGUE_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCATALOGUE_WERROR=ON
cmake --build "$BUILD" -j 2 --target "${FUZZERS[@]/%/_fuzzer}"
[[ $RUN_SECONDS == --build-only ]] && exit 0

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:check_initialization_order=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"

# Runs one fuzzer; prints its number of inputs and returns its exit status.
run_fuzzer() {
    local name=$1 work="$BUILD/fuzz/$1" status=0 dict=()
    # Each step is checked, so that a failure returns its status whatever set -e does.
    rm -rf "$work" && mkdir -p "$work/findings" && cp -R "tests/fuzz/corpus/$name" "$work/corpus" || return 1
    [[ -f tests/fuzz/$name.dict ]] && dict=(-dict="tests/fuzz/$name.dict")
    echo "== ${name}_fuzzer for ${RUN_SECONDS}s"
    "$BUILD/tests/fuzz/${name}_fuzzer" "$work/corpus" "${dict[@]}" -max_total_time="$RUN_SECONDS" \
        -timeout=10 -print_final_stats=1 -artifact_prefix="$work/findings/" >"$work/log" 2>&1 || status=$?
    grep -E '^stat::number_of_executed_units' "$work/log" || true
    if ((status != 0)); then
        tail -n 40 "$work/log"
        echo "${name}_fuzzer: FINDING (exit $status), see $work/log and $work/findings/"
    fi
    return "$status"
}

# The fuzzers run side by side, each printing into a file of its own, shown when it ends.
mkdir -p "$BUILD/fuzz"
declare -A PIDS
for name in "${FUZZERS[@]}"; do
    run_fuzzer "$name" >"$BUILD/fuzz/$name.out" 2>&1 &
    PIDS[$name]=$!
done
failed=0
summary=()
for name in "${FUZZERS[@]}"; do
    status=0
    wait "${PIDS[$name]}" || status=$?
    cat "$BUILD/fuzz/$name.out"
    if ((status == 0)); then
        summary+=("${name}_fuzzer: no finding")
    else
        summary+=("${name}_fuzzer: FINDING")
        failed=1
    fi
done
printf '%s\n' "${summary[@]}"
exit "$failed"
