#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)"
ctest --test-dir build --output-on-failure -j "$(nproc)"

# --- Fuzzing: every libFuzzer harness for 60 s under the sanitizers (clang). ---
bash scripts/run_fuzz.sh 60

# --- Other compilers and CPUs: the same tests and the same bits with clang,
# and on arm64 (cross-built, run under qemu). CI runs both; WARP_SKIP_ARM64=1
# skips the arm64 check for a quicker local run.
bash scripts/check_clang.sh
if [ "${WARP_SKIP_ARM64:-0}" = 1 ] && [ "${CI:-}" != true ]; then
  echo "check_arm64: skipped (WARP_SKIP_ARM64=1)"
else
  bash scripts/check_arm64.sh
fi
