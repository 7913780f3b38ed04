#!/usr/bin/env bash
# Cross-builds the unit tests and the result-digest programs for arm64 into
# build-arm64/ (Debian's g++-aarch64-linux-gnu, GoogleTest from Debian's
# source), runs them under qemu-aarch64, and requires the arm64 digests, of
# the optimised and of the unoptimised cores, to equal the x86-64 ones from
# build/: the results must not depend on the CPU. Installs what is missing.
# The vector kernels are built on Debian's arm64 Highway (fetched once, see
# below) and tested on every target built in that the emulated CPU runs.
# Jobs: $WARP_JOBS, else nproc.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${WARP_JOBS:-$(nproc)}"

packages=(g++-aarch64-linux-gnu qemu-user googletest)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Debian's arm64 Highway (the same version as the amd64 libhwy-dev the x86-64
# build uses), unpacked into a private folder; the machine's installed
# packages stay as they are, and the arm64 architecture is added to apt only
# for the download and removed again. The folder is kept, so later runs need
# no network. WARP_ARM64_WITHOUT_HWY=1 skips this and builds the plain paths
# only (for development offline); the check then says it covered no vector
# kernels.
hwy_root="$PWD/build-arm64/sysroot-hwy"
hwy_cmake=()
if [ "${WARP_ARM64_WITHOUT_HWY:-0}" = 1 ]; then
  echo "check_arm64: WARP_ARM64_WITHOUT_HWY=1: building the plain paths only, the vector kernels are NOT checked on arm64" >&2
  hwy_cmake=(-DWARP_USE_HWY=OFF)
else
  hwy_version="$(dpkg-query -W -f='${Version}' libhwy-dev:amd64 2>/dev/null || true)"
  if [ -z "$hwy_version" ]; then
    echo "check_arm64: libhwy-dev (amd64) is not installed, so there is no Highway version to match for arm64" >&2
    exit 1
  fi
  if [ "$(cat "$hwy_root/.version" 2>/dev/null)" != "$hwy_version" ]; then
    echo "check_arm64: fetching Debian's arm64 Highway $hwy_version into $hwy_root"
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    had_arm64=0
    dpkg --print-foreign-architectures | grep -qx arm64 && had_arm64=1
    restore_apt() {
      if [ "$had_arm64" = 0 ]; then
        "${sudo_cmd[@]}" dpkg --remove-architecture arm64 || true
        "${sudo_cmd[@]}" apt-get update -q >/dev/null || true
      fi
    }
    fetch_dir="$(mktemp -d)"
    chmod 755 "$fetch_dir"  # apt's download user writes there
    fetch_ok=1
    {
      [ "$had_arm64" = 1 ] || "${sudo_cmd[@]}" dpkg --add-architecture arm64
      "${sudo_cmd[@]}" apt-get update -q >/dev/null &&
      (cd "$fetch_dir" && apt-get download -q "libhwy-dev:arm64=$hwy_version" "libhwy1:arm64=$hwy_version")
    } || fetch_ok=0
    restore_apt
    if [ "$fetch_ok" = 0 ]; then
      rm -rf "$fetch_dir"
      echo "check_arm64: could not download Debian's arm64 Highway $hwy_version (network or apt failed, see above)." >&2
      echo "The arm64 check needs it to build and test the vector kernels; WARP_ARM64_WITHOUT_HWY=1 builds the plain paths only." >&2
      exit 1
    fi
    rm -rf "$hwy_root"
    mkdir -p "$hwy_root"
    for deb in "$fetch_dir"/*.deb; do dpkg-deb -x "$deb" "$hwy_root"; done
    rm -rf "$fetch_dir"
    echo "$hwy_version" > "$hwy_root/.version"
  fi
  # Highway is required here: a cross build that silently fell back to the
  # plain paths would pass without testing a single vector kernel.
  hwy_cmake=(-DCMAKE_FIND_ROOT_PATH="$hwy_root" -DWARP_USE_HWY=ON)
fi

# The x86-64 digest, from the main build (configured here if it is not yet).
[ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs" --target result_digest

cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
  -DCMAKE_BUILD_TYPE=Release -DWARP_BUILD_MEX=OFF -DWARP_BUILD_BENCH=OFF -DWARP_GTEST_FROM_SOURCE=ON \
  "${hwy_cmake[@]}"
if [ "${WARP_ARM64_WITHOUT_HWY:-0}" != 1 ] &&
   ! grep -q "^hwy_DIR:PATH=$hwy_root/" build-arm64/CMakeCache.txt; then
  echo "check_arm64: CMake did not take the arm64 Highway from $hwy_root (see hwy_DIR in build-arm64/CMakeCache.txt)" >&2
  exit 1
fi
if ! cmake --build build-arm64 -j "$jobs"; then
  echo "check_arm64: the arm64 cross build failed (compiler errors above). Code for one" >&2
  echo "instruction set (x86 intrinsics, <*intrin.h>, __builtin_cpu_supports, target(\"avx2\"))" >&2
  echo "must sit behind the portable vector layer or an architecture guard, with a plain path." >&2
  exit 1
fi

# The consistency tests of the cross build run their programs without the
# emulator, so the same comparisons are made below, under qemu.
ctest --test-dir build-arm64 --output-on-failure -j "$jobs" \
  -E '^results_independent_of_(optimisation|build_flags)$'

emulator=(qemu-aarch64 -L /usr/aarch64-linux-gnu)

# The kernel tests above walk every vector target built in that the emulated
# CPU runs; name them, and require NEON among them when Highway is in.
targets="$("${emulator[@]}" build-arm64/tests/projective/projective_tests \
  --gtest_filter=SeparableScan.ForcedTargetIsTheOneThatRuns | sed -n 's/^vector targets walked: *//p')"
if [ "${WARP_ARM64_WITHOUT_HWY:-0}" != 1 ]; then
  case " $targets " in
    *" NEON "*) echo "check_arm64: the arm64 kernel tests ran the vector targets: $targets" ;;
    *) echo "check_arm64: the arm64 kernel tests did not run NEON (targets walked: '${targets}')" >&2; exit 1 ;;
  esac
fi
x86_digest="$(build/tests/consistency/result_digest)"
for program in result_digest result_digest_unoptimised result_digest_foreign_flags; do
  [ -x "build-arm64/tests/consistency/$program" ] || continue
  arm64_digest="$("${emulator[@]}" "build-arm64/tests/consistency/$program")"
  if [ "$x86_digest" != "$arm64_digest" ]; then
    echo "check_arm64: arm64 $program gives other bits than x86-64; cases that differ (x86-64 < > arm64):" >&2
    diff <(echo "$x86_digest") <(echo "$arm64_digest") >&2 || true
    exit 1
  fi
done
echo "check_arm64: arm64 (optimised, unoptimised and with foreign flags) and x86-64 give the same bits in all $(echo "$x86_digest" | wc -l) digest cases"
