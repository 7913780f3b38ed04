#!/usr/bin/env bash
# Builds the unit tests and the consistency programs with clang++ into
# build-clang/, runs them, and requires the clang-built result digests to equal
# the GCC-built ones from build/: the results must not depend on the compiler.
# This build takes Highway's download route (the GCC build takes the
# system's Highway), so the same comparison holds the routes to the same bits.
# Any clang warning fails the build (-Werror). Jobs: $WARP_JOBS, else nproc.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${WARP_JOBS:-$(nproc)}"
source scripts/same_digests.sh

bash scripts/install_deps.sh packages clang

# The GCC digest, from the main build (configured here if it is not yet).
[ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs" --target result_digest

# The release tarball reaches the download route by a file URL to the copy
# fetched once from Debian's source package: the route's every step but the
# transfer itself is the one a user without a system Highway takes.
hwy_tarball="$(bash scripts/fetch_highway_source.sh)"
cmake -S . -B build-clang -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS=-Werror -DWARP_BUILD_MEX=OFF -DWARP_BUILD_BENCH=OFF \
  -DWARP_SYSTEM_HIGHWAY=OFF -DWARP_HIGHWAY_SOURCE= -DWARP_HIGHWAY_URL="file://$hwy_tarball"
cmake --build build-clang -j "$jobs"
ctest --test-dir build-clang --output-on-failure -j "$jobs"

gcc_digest="$(build/tests/consistency/result_digest)"
clang_digest="$(build-clang/tests/consistency/result_digest)"
require_same_digests check_clang "the clang-built cores give other bits than the GCC-built ones" \
  GCC clang "$gcc_digest" "$clang_digest"
echo "check_clang: clang and GCC give the same bits in all $(echo "$gcc_digest" | wc -l) digest cases"
