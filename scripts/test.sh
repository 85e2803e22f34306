#!/usr/bin/env bash
# Installs what is missing, builds build/ (Release, as a packager builds it) and build-asan/,
# runs every test in both, runs the tests labelled "threads" in build-tsan/ under
# ThreadSanitizer, then the further checks below, each counted as one test.
# Exits non-zero if a build or a test fails; the last lines are the summaries (each with the
# minutes and seconds its steps took) and the total.
set -euo pipefail

readonly SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
readonly SCRIPTS="$SOURCE/scripts"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1:check_initialization_order=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
if [[ -z ${LSAN_OPTIONS:-} && -s $SCRIPTS/lsan.supp ]]; then
    export LSAN_OPTIONS="suppressions=$SCRIPTS/lsan.supp:print_suppressions=0"
fi
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$SCRIPTS/tsan.supp}"

SUMMARIES=()
PASSED=0
FAILED=0

# build_and_test MODE DIR [CTEST_OPTION...]: builds one tree and runs its tests (those the
# options select), adding one line to SUMMARIES.
build_and_test() {
    local mode=$1 dir=$2 log status=0 start=$SECONDS built
    shift 2
    if ! bash "$SCRIPTS/build.sh" "$mode"; then
        SUMMARIES+=("$dir/: build failed ($(elapsed "$start"))")
        FAILED=$((FAILED + 1))
        return 1
    fi
    built=$SECONDS
    echo "== testing $dir/"
    log=$(mktemp)
    (cd "$SOURCE/$dir" && ctest --output-on-failure --no-tests=error --timeout 600 \
        --parallel "$(nproc)" "$@") 2>&1 | tee "$log" || status=$?
    SUMMARIES+=("$dir/: $(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1 || echo "ctest failed")\
 (build $(elapsed "$start" "$built"), tests $(elapsed "$built"))")
    count_results "$log"
    rm -f "$log"
    return "$status"
}

# The time from START (in $SECONDS) to END (default: now), as minutes:seconds.
elapsed() {
    local seconds=$((${2:-$SECONDS} - $1))
    printf '%d:%02d' $((seconds / 60)) $((seconds % 60))
}

# Adds the passed and failed counts of one ctest summary to the totals.
count_results() {
    local line total broken
    line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -n 1) || return 0
    broken=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$line")
    total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
    PASSED=$((PASSED + total - broken))
    FAILED=$((FAILED + broken))
}

bash "$SCRIPTS/install-deps.sh"
readonly STARTED=$SECONDS

failed=0
build_and_test normal build || failed=1
build_and_test asan build-asan || failed=1
build_and_test tsan build-tsan --label-regex '^threads$' || failed=1

# Runs one more check: a name for the summary, then the command. It counts as one test.
check() {
    local name=$1 start=$SECONDS
    shift
    echo "== $name"
    if "$@"; then
        SUMMARIES+=("$name: ok ($(elapsed "$start"))")
        PASSED=$((PASSED + 1))
    else
        SUMMARIES+=("$name: FAILED ($(elapsed "$start"))")
        FAILED=$((FAILED + 1))
        failed=1
    fi
}

# The benchmarks still build and run: a few seconds on a tiny catalogue.
RUNTIME_DIR="$(mktemp -d)"
trap 'rm -rf "$RUNTIME_DIR"' EXIT
check "benchmark smoke run" env XDG_RUNTIME_DIR="$RUNTIME_DIR" "$SOURCE/build/bench/catalogue_bench" \
    --smoke --benchmark_min_time=0.01 --benchmark_color=false
# The window's list and tree flows once under valgrind memcheck.
check "memcheck" bash "$SCRIPTS/memcheck.sh" build
# The Debian package builds, passes lintian, unpacks into a throwaway root and starts there.
check "package" bash "$SCRIPTS/package.sh" --check
# The fuzzers of the description reader, the statement builder and the listings, briefly.
check "fuzzers" bash "$SCRIPTS/fuzz.sh" "${FUZZ_SECONDS:-60}"

echo
printf '%s\n' "${SUMMARIES[@]}"
echo "builds, tests and checks took $(elapsed "$STARTED")"
echo "total: $PASSED passed, $FAILED failed"
exit "$failed"
