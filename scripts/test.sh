#!/usr/bin/env bash
# One command to run every test on a fresh Debian machine: installs what is missing, builds,
# runs the unit and test-bed tests, runs the real-display tests on an X server of its own and on
# a Wayland compositor of its own, makes the Debian package from that build and installs, removes
# and purges it, runs the tests again under AddressSanitizer and UndefinedBehaviorSanitizer, and
# runs each fuzz target for a bounded time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
fuzz_seconds=${Q58_FUZZ_SECONDS:-20}

"$root/scripts/install-deps.sh"

echo "== Build and test"
# Options are stated, not taken from an earlier configure of the same tree.
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQ58_SANITIZE=OFF \
    -DQ58_BUILD_TESTS=ON -DQ58_BUILD_BENCHMARKS=ON
# The real-display tests have stages of their own below, each on a server of its own.
(cd "$root/build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --no-tests=error -E '^(x11|wayland)$')

echo "== Test on a real X server (Xvfb with a stacking window manager)"
"$root/scripts/x11-tests.sh" "$root/build"

echo "== Test on a Wayland compositor (weston, headless, with XWayland)"
"$root/scripts/wayland-tests.sh" "$root/build"

echo "== Debian package: made from the tree just built and tested, installed, removed, purged"
package_start=$SECONDS
"$root/scripts/package.sh"
"$root/scripts/package-test.sh" "$root/build"
echo "-- package stage: $((SECONDS - package_start)) s"

echo "== Build and test with AddressSanitizer and UndefinedBehaviorSanitizer"
"$root/scripts/build.sh" "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DQ58_SANITIZE=ON \
    -DQ58_BUILD_TESTS=ON -DQ58_BUILD_BENCHMARKS=OFF
(cd "$root/build-asan" && QT_QPA_PLATFORM=offscreen \
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --output-on-failure --no-tests=error -E '^(x11|wayland)$')

echo "== Fuzz each target for ${fuzz_seconds}s"
CC=clang CXX=clang++ Q58_BUILD_TARGET=fuzzers "$root/scripts/build.sh" "$root/build-fuzz" -DCMAKE_BUILD_TYPE=Debug \
    -DQ58_BUILD_FUZZERS=ON -DQ58_BUILD_TESTS=OFF -DQ58_BUILD_BENCHMARKS=OFF
for fuzzer in "$root"/build-fuzz/fuzz/fuzz_*; do
    [[ -x $fuzzer ]] || continue
    name=$(basename "$fuzzer")
    corpus="$root/build-fuzz/corpus/$name"
    mkdir -p "$corpus"
    log="$root/build-fuzz/$name.log"
    echo "-- $name"
    if ! "$fuzzer" -max_total_time="$fuzz_seconds" "$corpus" >"$log" 2>&1; then
        cat "$log"
        echo "$name failed"
        exit 1
    fi
    tail -n 1 "$log"
done

echo "== All tests passed"
