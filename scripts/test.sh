#!/bin/sh
# Builds and runs every test twice: a plain build and one under
# AddressSanitizer and UndefinedBehaviorSanitizer (any report fails),
# installing first what the build and the tests lack (scripts/deps.sh).
# Then the threads test alone under ThreadSanitizer: the reader and the
# decoder below it keep no shared state, so parses may run side by side.
# Last the Python package's tests, against the plain build's library.
set -eu
cd "$(dirname "$0")/.."
scripts/deps.sh test
jobs=$(nproc 2>/dev/null || echo 2)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
for kind in plain sanitize; do
    dir=build/test-$kind
    san=OFF
    [ "$kind" = sanitize ] && san=ON
    bench=OFF
    [ "$kind" = plain ] && [ -f /usr/include/benchmark/benchmark.h ] && bench=ON
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFOLIONYM_SANITIZE=$san -DFOLIONYM_BENCH=$bench \
        -DFOLIONYM_WERROR=ON >/dev/null
    cmake --build "$dir" -j "$jobs"
    (cd "$dir" && ctest --output-on-failure -j "$jobs")
done
dir=build/test-thread
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFOLIONYM_TSAN=ON -DFOLIONYM_WERROR=ON >/dev/null
cmake --build "$dir" -j "$jobs" --target thread_tests
TSAN_OPTIONS=halt_on_error=1:abort_on_error=1 "$dir/tests/thread_tests"
FOLIONYM_LIBRARY=$PWD/build/test-plain/libfolionym.so \
    "$(scripts/deps.sh python)" -m pytest -q -p no:cacheprovider bindings/python/tests
echo "all tests passed (plain, sanitized, the threads test under ThreadSanitizer, and the Python package)"
