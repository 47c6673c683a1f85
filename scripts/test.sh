#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test three times:
# a plain build; AddressSanitizer with UndefinedBehaviorSanitizer, where the
# fuzz targets replay their corpus; and ThreadSanitizer for the tests where
# threads share a picture. Then the fuzz targets walk at random for
# FUZZ_SECONDS each (default 60) from FUZZ_SEED (default: a new one): what
# the walk finds is kept and reported, and leaves the result as it is, which
# the corpus alone decides on any machine. Each pass builds in a folder of
# its own (build-tests, build-asan, build-tsan), apart from run.sh's build.
#   scripts/test.sh [plain] [asan] [tsan] [walk]   (no argument: all of them)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
wanted=("$@")
[ ${#wanted[@]} -eq 0 ] && wanted=(plain asan tsan walk)
for pass in "${wanted[@]}"; do
    case "$pass" in
        plain | asan | tsan | walk) ;;
        *) echo "usage: scripts/test.sh [plain] [asan] [tsan] [walk]" >&2; exit 2 ;;
    esac
done
# Whether a pass was asked for.
asked() {
    local pass
    for pass in "${wanted[@]}"; do [ "$pass" = "$1" ] && return 0; done
    return 1
}
# The pass under way, named in the last line when anything in it fails,
# and what the passes so far ran, for the last line when all is well.
pass_name="set-up"
tests_of_pass=""
summary=()
trap 'status=$?; if [ "$status" -ne 0 ]; then echo "tests FAILED in the $pass_name pass (status $status; see above)" >&2; fi' EXIT

"$root/scripts/install-deps.sh" test
jobs="$(nproc)"
fuzz_seconds="${FUZZ_SECONDS:-60}"
fuzz_seed="${FUZZ_SEED:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}"

configure_and_build() {
    local dir="$1"
    shift
    cmake -S "$root" -B "$root/$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DHISTOGRAM_WERROR=ON "$@" >/dev/null
    cmake --build "$root/$dir" -j "$jobs"
}

# A sanitizer report makes the process fail with status 86, which no test expects.
export ASAN_OPTIONS="exitcode=86:detect_leaks=1:strict_string_checks=1"
export UBSAN_OPTIONS="exitcode=86:print_stacktrace=1"
export TSAN_OPTIONS="exitcode=86:halt_on_error=1:second_deadlock_stack=1"

# Runs one pass's tests in a build folder and notes how many ran, as
# ctest's own result file counts them.
run_tests() {
    local dir="$1"
    shift
    local results="$root/$dir/ctest-results.xml"
    rm -f "$results"
    (cd "$root/$dir" && ctest --output-on-failure --output-junit "$results" "$@")
    local ran
    ran="$(grep -m 1 -o 'tests="[0-9]*"' "$results" | tr -dc 0-9)"
    if [ -z "$ran" ] || [ "$ran" -eq 0 ]; then
        echo "no tests ran" >&2
        return 1
    fi
    summary+=("$ran $tests_of_pass")
}

if asked plain; then
    pass_name="plain"
    tests_of_pass="plain"
    echo "== plain build"
    configure_and_build build-tests
    run_tests build-tests --timeout 300
fi

if asked asan || asked walk; then
    pass_name="AddressSanitizer"
    tests_of_pass="with address and undefined-behaviour sanitizers, the fuzz corpus among them"
    echo "== AddressSanitizer + UndefinedBehaviorSanitizer, and the fuzz corpus"
    configure_and_build build-asan -DCMAKE_CXX_COMPILER=clang++ -DHISTOGRAM_SANITIZE=address,undefined \
        -DHISTOGRAM_FUZZ=ON
    if asked asan; then
        run_tests build-asan --timeout 600
    fi
fi

if asked tsan; then
    pass_name="ThreadSanitizer"
    tests_of_pass="with the thread sanitizer"
    echo "== ThreadSanitizer"
    configure_and_build build-tsan -DCMAKE_CXX_COMPILER=clang++ -DHISTOGRAM_SANITIZE=thread
    # The suites whose threads share data carry the label "threads". (A run
    # stopped in the background and then killed is left out: the sanitizer runs
    # a signal's handler only at a point of its own choosing, which a job stop
    # can come before.)
    run_tests build-tsan --timeout 300 -L threads -E 'ASignalEndsARunStoppedInTheBackground'
fi

walk="no fuzz walk"
if asked walk; then
    pass_name="fuzz walk"
    walk="the fuzz walk from seed ${fuzz_seed} found nothing"
    if ! "$root/scripts/fuzz-walk.sh" "$root/build-asan" "$fuzz_seconds" "$fuzz_seed"; then
        walk="the fuzz walk from seed ${fuzz_seed} FOUND inputs to mend, kept in build-asan/fuzz/findings/ (see above)"
    fi
fi

joined="$(printf '%s, ' "${summary[@]}")"
echo "all tests passed: ${joined%, }; $walk"
