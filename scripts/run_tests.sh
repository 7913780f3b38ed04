#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh test
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DWARP_BUILD_TESTS=ON -DWARP_BUILD_BENCH=ON
cmake --build build -j "$(nproc)"
ctest --test-dir build --output-on-failure -j "$(nproc)"

# --- Fuzzing: every libFuzzer harness for 60 s under the sanitizers (clang). ---
bash scripts/run_fuzz.sh 60
