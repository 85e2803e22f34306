#!/usr/bin/env bash
# Installs what is missing, builds build/ (Release, as a packager builds it) and build-asan/,
# runs every test in both, runs the tests labelled "threads" in build-tsan/ under
# ThreadSanitizer, then the further checks below, each counted as one test.
# A tree's tests run while the next tree builds at a lower priority: the tests mostly wait on
# servers and sockets, and the build takes the processor time they leave; the further checks
# run beside the builds too. Each background step keeps its output in a log of its own, printed
# whole when the step ends.
# Exits non-zero if a build or a test fails; the last lines are the summaries (each with the
# minutes and seconds its steps took), the end of each failed build's or check's log, and the
# total: a log that keeps only its end still tells what failed.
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
failed=0
declare -A BUILD_TIME JOB_PID JOB_START
FAILED_LOGS=() # "name<TAB>log" of each failed build and check, in the order they failed
JOBS="$(mktemp -d)"
readonly JOBS
trap 'rm -rf "$JOBS"' EXIT

# The time from START (in $SECONDS) to END (default: now), as minutes:seconds.
elapsed() {
    local seconds=$((${2:-$SECONDS} - $1))
    printf '%d:%02d' $((seconds / 60)) $((seconds % 60))
}

# start_job NAME COMMAND...: runs COMMAND in the background, its output in the job's log.
start_job() {
    local name=$1
    shift
    JOB_START[$name]=$SECONDS
    (
        status=0
        "$@" >"$JOBS/$name.log" 2>&1 || status=$?
        echo "$SECONDS" >"$JOBS/$name.end"
        exit "$status"
    ) &
    JOB_PID[$name]=$!
}

# wait_job NAME: waits for the job, prints its log and returns its exit status.
wait_job() {
    local name=$1 status=0
    wait "${JOB_PID[$name]}" || status=$?
    cat "$JOBS/$name.log"
    return "$status"
}

# The time job NAME took, as minutes:seconds.
job_time() { elapsed "${JOB_START[$1]}" "$(<"$JOBS/$1.end")"; }

# build_tree MODE DIR [nice]: builds one tree (at a lower priority with "nice", while another
# tree's tests run), its output kept in a log too; a failed build adds its summary line.
build_tree() {
    local mode=$1 dir=$2 start=$SECONDS run=() log="$JOBS/$2.build-log"
    [[ ${3:-} == nice ]] && run=(nice -n 10)
    if ! "${run[@]}" bash "$SCRIPTS/build.sh" "$mode" 2>&1 | tee "$log"; then
        SUMMARIES+=("$dir/: build failed ($(elapsed "$start"))")
        FAILED_LOGS+=("$dir/ build"$'\t'"$log")
        FAILED=$((FAILED + 1))
        failed=1
        return 1
    fi
    BUILD_TIME[$dir]=$(elapsed "$start")
}

# start_tests DIR [CTEST_OPTION...]: runs the tree's tests (those the options select) in the
# background, twice as many at a time as there are processors: most of a test's time is spent
# waiting on a server, a socket or a timer.
start_tests() {
    local dir=$1
    shift
    start_job "$dir" bash -c 'cd "$1" && shift && echo "== testing $(basename "$PWD")/" &&
        ctest --output-on-failure --no-tests=error --timeout 600 "$@"' \
        ctest "$SOURCE/$dir" --parallel "$((2 * $(nproc)))" "$@"
}

# finish_tests DIR: waits for the tree's tests and adds its summary line and counts.
finish_tests() {
    local dir=$1 result
    wait_job "$dir" || failed=1
    result=$(grep -E '^[0-9]+% tests passed' "$JOBS/$dir.log" | tail -n 1 || echo "ctest failed")
    SUMMARIES+=("$dir/: $result (build ${BUILD_TIME[$dir]}, tests $(job_time "$dir"))")
    # The names of the tests that failed, as ctest lists them.
    while IFS= read -r line; do SUMMARIES+=("  $line"); done < <(
        sed -n '/^The following tests FAILED:/,/^Errors while running CTest/p' "$JOBS/$dir.log" |
            grep -E '^[[:space:]]+[0-9]+ - ' || true)
    count_results "$JOBS/$dir.log"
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

# Each further check counts as one test: start_check NAME COMMAND... runs it in the background,
# finish_check NAME waits for it and adds its summary line, check NAME COMMAND... does both.
start_check() {
    local name=$1
    shift
    start_job "$name" bash -c 'echo "== $0" && exec "$@"' "$name" "$@"
}
finish_check() {
    local name=$1
    if wait_job "$name"; then
        SUMMARIES+=("$name: ok ($(job_time "$name"))")
        PASSED=$((PASSED + 1))
    else
        SUMMARIES+=("$name: FAILED ($(job_time "$name"))")
        FAILED_LOGS+=("$name"$'\t'"$JOBS/$name.log")
        FAILED=$((FAILED + 1))
        failed=1
    fi
}
check() {
    start_check "$@"
    finish_check "$1"
}

# The last 25 lines of each failed build's and check's log, headed by its name.
print_failure_tails() {
    local entry
    for entry in "${FAILED_LOGS[@]}"; do
        echo
        echo "== ${entry%%$'\t'*} FAILED; the end of its log:"
        tail -n 25 "${entry#*$'\t'}" || true
    done
}

bash "$SCRIPTS/install-deps.sh"
readonly STARTED=$SECONDS

# Each step starts as soon as what it needs is built, beside the builds that follow at a lower
# priority, so that the processors are busy throughout.
build_tree normal build && start_tests build
# Beside the address checker's build: the Debian package is made from build/ (built with
# Debian's flags), passes lintian, unpacks into a throwaway root and starts there; the
# benchmarks run on a tiny catalogue, to show that they still work; the fuzzers build.
start_check "package" nice -n 10 bash "$SCRIPTS/package.sh" --check --tree "$SOURCE/build"
RUNTIME_DIR="$JOBS/runtime"
mkdir -m 700 "$RUNTIME_DIR"
start_check "benchmark smoke run" env XDG_RUNTIME_DIR="$RUNTIME_DIR" "$SOURCE/build/bench/catalogue_bench" \
    --smoke --benchmark_min_time=0.01 --benchmark_color=false
start_job "fuzz build" nice -n 10 bash "$SCRIPTS/fuzz.sh" --build-only
build_tree asan build-asan nice && built_asan=true || built_asan=false
[[ -n ${JOB_PID[build]:-} ]] && finish_tests build
finish_check "package"
finish_check "benchmark smoke run"
$built_asan && start_tests build-asan
# Beside the address checker's tests and the thread checker's build, once the package is made
# (both use build/): the window's list and tree flows once under valgrind memcheck.
start_check "memcheck" bash "$SCRIPTS/memcheck.sh" build
build_tree tsan build-tsan nice && built_tsan=true || built_tsan=false
$built_tsan && start_tests build-tsan --label-regex '^threads$'
# Beside the last tests, at the lowest priority: the fuzzers of the description reader, the
# statement builder and the listings, side by side for a set time, take the processor time
# that the tests leave while they wait (their build's failure fails them).
wait_job "fuzz build" || true
start_check "fuzzers" nice -n 19 bash "$SCRIPTS/fuzz.sh" "${FUZZ_SECONDS:-60}"
$built_asan && finish_tests build-asan
$built_tsan && finish_tests build-tsan
finish_check "memcheck"
finish_check "fuzzers"

echo
printf '%s\n' "${SUMMARIES[@]}"
echo "builds, tests and checks took $(elapsed "$STARTED")"
print_failure_tails
echo "total: $PASSED passed, $FAILED failed"
exit "$failed"
