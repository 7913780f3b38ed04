#!/usr/bin/env bash
# Cross-builds the unit tests and the result-digest programs for 64-bit
# Windows into build-mingw/ (Debian's MinGW-w64 GCC, toolchain file
# cmake/x86_64-w64-mingw32.cmake, GoogleTest from Debian's source, Highway
# from its release source), runs them under wine64, and requires the Windows
# digests, of the optimised, the unoptimised and the foreign-flag cores, to
# equal the x86-64 Linux ones from build/: the results must not depend on the
# operating system or its C library; nor may the project's own cos, sin and
# pow. The kernel tests walk every vector target built in that the CPU runs,
# the same ones as on Linux. Installs what is missing. Jobs: $WARP_JOBS,
# else nproc.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${WARP_JOBS:-$(nproc)}"
source scripts/same_digests.sh

bash scripts/install_deps.sh packages g++-mingw-w64-x86-64-posix wine64 googletest

# The Linux digest and vector targets, from the main build (configured here
# if it is not yet).
[ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs" --target result_digest projective_tests correctly_rounded_values

# No MinGW Highway is packaged: the pinned release is built from its source.
hwy_tarball="$(bash scripts/fetch_highway_source.sh)"

cmake -S . -B build-mingw -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake \
  -DCMAKE_BUILD_TYPE=Release -DWARP_BUILD_MEX=OFF -DWARP_BUILD_BENCH=OFF -DWARP_GTEST_FROM_SOURCE=ON \
  -DWARP_SYSTEM_HIGHWAY=OFF -DWARP_HIGHWAY_SOURCE="$hwy_tarball"

# Wine as the toolchain file starts it for CTest. The build already runs the
# test programs (gtest_discover_tests lists their cases), so the prefix is
# made first, once, and not by several of them at the same time. Its
# wineserver and services are this check's own: they are stopped at the end.
wine64="$(sed -n 's/^WARP_WINE64:FILEPATH=//p' build-mingw/CMakeCache.txt)"
if [ ! -x "$wine64" ]; then
  echo "check_mingw: CMake found no wine64 loader (WARP_WINE64 is '$wine64' in build-mingw/CMakeCache.txt)" >&2
  exit 1
fi
prefix="$PWD/build-mingw/wine-prefix"
wine=(env -u DISPLAY -u WAYLAND_DISPLAY WINEDEBUG=-all WINEPREFIX="$prefix" "$wine64")
wineserver="$(dirname "$wine64")/wineserver"
trap 'WINEPREFIX="$prefix" "$wineserver" -k 2>/dev/null || true' EXIT
if [ ! -f "$prefix/system.reg" ]; then
  if ! { "${wine[@]}" wineboot --init && WINEPREFIX="$prefix" "$wineserver" -w; } > build-mingw/wine-prefix.log 2>&1; then
    cat build-mingw/wine-prefix.log >&2
    echo "check_mingw: wine64 could not make its prefix in $prefix (see above)" >&2
    exit 1
  fi
fi
# One wineserver for the whole check, kept until the trap stops it: every
# test program is a wine process of its own, and one that connects while a
# server left without clients is shutting down has its connection reset.
# The prefix's services start here, on no pipe of ours: started by a test
# program they would hold its output open, and gtest_discover_tests (or
# any reader of it) would wait for them.
WINEPREFIX="$prefix" "$wineserver" -p
"${wine[@]}" wineboot </dev/null >/dev/null 2>&1

if ! cmake --build build-mingw -j "$jobs"; then
  echo "check_mingw: the MinGW-w64 cross build failed (compiler errors above). Code for one" >&2
  echo "operating system (POSIX calls and headers, Linux-only allocation) must sit behind" >&2
  echo "a portable layer or a guard that Windows passes too." >&2
  exit 1
fi

# Win64 aligns the stack to 16 bytes only, so an aligned 32- or 64-byte
# vector move that addresses it (a spill or a local) faults on AVX2 and
# AVX-512 whenever the slot is not aligned further, which depends on the
# call path. Debian's compiler writes such moves unaligned; make sure that no
# program built here has one.
programs=(build-mingw/tests/*/*.exe)
stack_moves=$'\tvmov(aps|apd|dqa|dqa32|dqa64)[ \t][^#]*(%[yz]mm[0-9]+[^#]*\\(%r[sb]p[,)]|\\(%r[sb]p[,)][^#]*%[yz]mm[0-9]+)'
for program in "${programs[@]}"; do
  found="$(x86_64-w64-mingw32-objdump -d --no-show-raw-insn "$program" | grep -E "$stack_moves" | head -5 || true)"
  if [ -n "$found" ]; then
    echo "check_mingw: $program moves wide vectors to or from the stack with aligned moves, which fault on Win64's 16-byte aligned stack:" >&2
    echo "$found" >&2
    exit 1
  fi
done

# The consistency tests of the cross build run their programs without wine,
# so the same comparisons are made below, under wine.
ctest --test-dir build-mingw --output-on-failure -j "$jobs" \
  -E '^results_independent_of_(optimisation|build_flags)$'

# The kernel tests above walk every vector target built in that the CPU
# runs; under wine they must be the same as on Linux.
walked() {
  "$@" --gtest_filter=SeparableScan.ForcedTargetIsTheOneThatRuns | tr -d '\r' | sed -n 's/^vector targets walked: *//p'
}
linux_targets="$(walked build/tests/projective/projective_tests)"
windows_targets="$(walked "${wine[@]}" build-mingw/tests/projective/projective_tests.exe)"
if [ -z "$windows_targets" ] || [ "$windows_targets" != "$linux_targets" ]; then
  echo "check_mingw: the kernel tests walked the vector targets '$windows_targets' under wine, '$linux_targets' on Linux" >&2
  exit 1
fi
echo "check_mingw: the Windows kernel tests ran the vector targets: $windows_targets"

# Windows writes text lines with CR LF; the digests are compared line by line.
linux_digest="$(build/tests/consistency/result_digest)"
for program in result_digest result_digest_unoptimised result_digest_foreign_flags; do
  [ -f "build-mingw/tests/consistency/$program.exe" ] || continue
  windows_digest="$("${wine[@]}" "build-mingw/tests/consistency/$program.exe" | tr -d '\r')"
  require_same_digests check_mingw "Windows $program gives other bits than Linux" \
    Linux Windows "$linux_digest" "$windows_digest"
done
echo "check_mingw: Windows (optimised, unoptimised and with foreign flags) and Linux give the same bits in all $(echo "$linux_digest" | wc -l) digest cases"

# The project's own cos, sin and pow (the rotation's coefficients, the
# prefilter's start powers) must give Linux's bits on every argument their
# tests walk, whichever C library is linked: the unit tests hold them to the
# C library only where that is glibc. Lines: function, arguments, ours, the
# C library's.
values=tests/common/correctly_rounded_values
build/$values 1 | awk '{ $NF = ""; print }' > build-mingw/correctly_rounded_linux.txt
"${wine[@]}" "build-mingw/$values.exe" 1 | tr -d '\r' > build-mingw/correctly_rounded_windows.txt
if ! awk '{ $NF = ""; print }' build-mingw/correctly_rounded_windows.txt |
   cmp -s - build-mingw/correctly_rounded_linux.txt; then
  echo "check_mingw: the project's cos, sin or pow give other bits on Windows than on Linux; first values that differ (Linux < > Windows):" >&2
  diff build-mingw/correctly_rounded_linux.txt \
    <(awk '{ $NF = ""; print }' build-mingw/correctly_rounded_windows.txt) | head -20 >&2 || true
  exit 1
fi
echo "check_mingw: the project's cos, sin and pow give the same bits on Windows as on Linux in all" \
  "$(wc -l < build-mingw/correctly_rounded_linux.txt) values; MinGW's C library gives other bits in" \
  "$(awk '$(NF - 1) != $NF' build-mingw/correctly_rounded_windows.txt | wc -l) of them"
