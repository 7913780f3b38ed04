#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each stage's wall time, said when it ends and summed up at the end, so a
# run on a small machine shows where its time goes.
stage_times=()
stage_started=$SECONDS
end_stage() {
  stage_times+=("$1: $((SECONDS - stage_started)) s")
  echo "run_tests: stage $1 took $((SECONDS - stage_started)) s"
  stage_started=$SECONDS
}
trap 'printf "run_tests: %s\n" "${stage_times[@]}" "total: $SECONDS s"' EXIT

bash scripts/install_deps.sh test
end_stage "install"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DWARP_BUILD_TESTS=ON -DWARP_BUILD_BENCH=ON \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
# The layout and the names, against .clang-format and .clang-tidy, from the
# configured build's compile commands (before the build: a finding fails fast).
bash scripts/check_style.sh build
end_stage "style"
cmake --build build -j "$(nproc)"
end_stage "gcc build"
ctest --test-dir build --output-on-failure -j "$(nproc)"
end_stage "gcc tests"

# --- Sanitizer stage ---------------------------------------------------------
# Every unit and host test again, with the cores, the tests and
# the host modules built with the address and undefined-behaviour sanitizers.
# Any report stops the test that met it, and so fails this script. The host
# tests preload the runtimes into octave-cli (tests/host/CMakeLists.txt).
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DWARP_SANITIZE=ON -DWARP_BUILD_TESTS=ON -DWARP_BUILD_BENCH=OFF
cmake --build build-sanitize -j "$(nproc)"
end_stage "sanitizer build"
ctest --test-dir build-sanitize --output-on-failure -j "$(nproc)"
end_stage "sanitizer tests"
# The threaded tests (the tile runner, and whole results on several thread
# counts) again under ThreadSanitizer, which any data race between the
# workers, or between them and the calling thread, fails. (The stage above
# runs them, and the threaded host tests, under the address sanitizer.)
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWARP_BUILD_TESTS=ON \
  -DWARP_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread
cmake --build build-tsan -j "$(nproc)" --target thread_count_tests common_tests
TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/threads/thread_count_tests
TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/common/common_tests --gtest_filter='CallWork.*'
end_stage "thread sanitizer"
# --- End of the sanitizer stage ----------------------------------------------

# --- Fuzzing: every libFuzzer harness for 60 s under the sanitizers (clang). ---
bash scripts/run_fuzz.sh 60
end_stage "fuzz"

# --- Other compilers, CPUs and systems: the same tests and the same bits
# with clang, on arm64 (cross-built, run under qemu) and on 64-bit Windows
# (cross-built with MinGW-w64, run under wine). CI runs all three;
# WARP_SKIP_ARM64=1 skips the arm64 check for a quicker local run.
bash scripts/check_clang.sh
end_stage "clang"
if [ "${WARP_SKIP_ARM64:-0}" = 1 ] && [ "${CI:-}" != true ]; then
  echo "check_arm64: skipped (WARP_SKIP_ARM64=1)"
else
  bash scripts/check_arm64.sh
fi
end_stage "arm64"
bash scripts/check_mingw.sh
end_stage "mingw"
