#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test three times:
# a plain build; AddressSanitizer with UndefinedBehaviorSanitizer, plus the
# fuzz targets for FUZZ_SECONDS each (default 60); and ThreadSanitizer for
# the tests where threads share a picture.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" test
jobs="$(nproc)"
fuzz_seconds="${FUZZ_SECONDS:-60}"

configure_and_build() {
    local dir="$1"
    shift
    cmake -S "$root" -B "$root/$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON "$@" >/dev/null
    cmake --build "$root/$dir" -j "$jobs"
}

# A sanitizer report makes the process fail with status 86, which no test expects.
export ASAN_OPTIONS="exitcode=86:detect_leaks=1:strict_string_checks=1"
export UBSAN_OPTIONS="exitcode=86:print_stacktrace=1"
export TSAN_OPTIONS="exitcode=86:halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/tsan.supp"

echo "== plain build"
configure_and_build build
(cd "$root/build" && ctest --output-on-failure --timeout 300)

echo "== AddressSanitizer + UndefinedBehaviorSanitizer, and fuzzing"
configure_and_build build-asan -DCMAKE_CXX_COMPILER=clang++ -DHISTOGRAM_SANITIZE=address,undefined \
    -DHISTOGRAM_FUZZ=ON -DFUZZ_SECONDS="$fuzz_seconds"
(cd "$root/build-asan" && ctest --output-on-failure --timeout 600)

echo "== ThreadSanitizer"
configure_and_build build-tsan -DCMAKE_CXX_COMPILER=clang++ -DHISTOGRAM_SANITIZE=thread
(cd "$root/build-tsan" && ctest --output-on-failure --timeout 300 -R 'Window|Terminal|Graphics|Chart')
