#!/usr/bin/env bash
# Cross-builds the unit tests and the result-digest programs for arm64 into
# build-arm64/ (Debian's g++-aarch64-linux-gnu, GoogleTest from Debian's
# source), runs them under qemu-aarch64, and requires the arm64 digests, of
# the optimised and of the unoptimised cores, to equal the x86-64 ones from
# build/: the results must not depend on the CPU. Installs what is missing.
# The vector kernels are built on Highway's release source (fetched once, see
# below) and tested on every target built in that the emulated CPU runs.
# Jobs: $WARP_JOBS, else nproc.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${WARP_JOBS:-$(nproc)}"
source scripts/same_digests.sh

bash scripts/install_deps.sh packages g++-aarch64-linux-gnu qemu-user googletest

# Highway is built for arm64 from its release source (the source route of
# the build, fetched once into build/highway-source), so the vector kernels
# are built and tested for NEON without any arm64 package.
hwy_tarball="$(bash scripts/fetch_highway_source.sh)"

# The x86-64 digest, from the main build (configured here if it is not yet).
[ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs" --target result_digest

cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
  -DCMAKE_BUILD_TYPE=Release -DWARP_BUILD_MEX=OFF -DWARP_BUILD_BENCH=OFF -DWARP_GTEST_FROM_SOURCE=ON \
  -DWARP_SYSTEM_HIGHWAY=OFF -DWARP_HIGHWAY_SOURCE="$hwy_tarball"
if ! cmake --build build-arm64 -j "$jobs"; then
  echo "check_arm64: the arm64 cross build failed (compiler errors above). Code for one" >&2
  echo "instruction set (x86 intrinsics, <*intrin.h>, __builtin_cpu_supports, target(\"avx2\"))" >&2
  echo "must be written on the portable vector layer (Highway) or sit behind an architecture guard." >&2
  exit 1
fi

# The consistency tests of the cross build run their programs without the
# emulator, so the same comparisons are made below, under qemu.
ctest --test-dir build-arm64 --output-on-failure -j "$jobs" \
  -E '^results_independent_of_(optimisation|build_flags)$'

emulator=(qemu-aarch64 -L /usr/aarch64-linux-gnu)

# The kernel tests above walk every vector target built in that the emulated
# CPU runs; name them, and require NEON among them.
targets="$("${emulator[@]}" build-arm64/tests/projective/projective_tests \
  --gtest_filter=SeparableScan.ForcedTargetIsTheOneThatRuns | sed -n 's/^vector targets walked: *//p')"
case " $targets " in
  *" NEON "*) echo "check_arm64: the arm64 kernel tests ran the vector targets: $targets" ;;
  *) echo "check_arm64: the arm64 kernel tests did not run NEON (targets walked: '${targets}')" >&2; exit 1 ;;
esac
x86_digest="$(build/tests/consistency/result_digest)"
for program in result_digest result_digest_unoptimised result_digest_foreign_flags; do
  [ -x "build-arm64/tests/consistency/$program" ] || continue
  arm64_digest="$("${emulator[@]}" "build-arm64/tests/consistency/$program")"
  require_same_digests check_arm64 "arm64 $program gives other bits than x86-64" \
    x86-64 arm64 "$x86_digest" "$arm64_digest"
done
echo "check_arm64: arm64 (optimised, unoptimised and with foreign flags) and x86-64 give the same bits in all $(echo "$x86_digest" | wc -l) digest cases"
