#!/usr/bin/env bash
# Installs, with apt-get, whichever Debian packages a job needs and are missing;
# does nothing when all are present.
#
#   bash scripts/install_deps.sh [demo|batch|test]
#   bash scripts/install_deps.sh packages NAME...
#
# demo   what building the modules and running the demo needs: the compiler,
#        make, CMake, Octave and its headers and mkoctfile, and Google
#        Highway, on which the kernels are written (CMake can build it from
#        its release source instead: see README, Highway).
# batch  the demo's, and Octave's parallel package for demo/run_batch.m.
# test   (the default) the demo's, and the test and benchmark libraries
#        (GoogleTest, Google Benchmark) that scripts/run_tests.sh builds,
#        mpmath, which judges the correctly rounded functions, and
#        clang-format and clang-tidy 14, which scripts/check_style.sh runs.
# packages  the Debian packages NAME... (the check scripts' own needs).
#
# A package counts as present when dpkg has it or when what it provides is
# found anyway (a command on the PATH, a header, an Octave package). Where
# something is missing and this user cannot install (not root and no usable
# sudo), it stops with one line naming the missing Debian packages.
set -euo pipefail

job=${1:-test}
demo_packages=(g++ make cmake octave liboctave-dev libhwy-dev)
case "$job" in
  demo) packages=("${demo_packages[@]}") ;;
  batch) packages=("${demo_packages[@]}" octave-parallel) ;;
  test) packages=("${demo_packages[@]}" libgtest-dev libbenchmark-dev python3-mpmath python3-scipy
    clang-format-14 clang-tidy-14) ;;
  packages) packages=("${@:2}") ;;
  *)
    echo "usage: bash scripts/install_deps.sh [demo|batch|test | packages NAME...]" >&2
    exit 2
    ;;
esac

provided() {  # what the package gives is there without dpkg knowing of it
  case "$1" in
    g++) command -v g++ ;;
    make) command -v make ;;
    cmake) command -v cmake ;;
    octave) command -v octave-cli ;;
    liboctave-dev) command -v mkoctfile ;;
    octave-parallel) octave-cli --no-gui --norc --eval 'pkg load parallel' ;;
    libhwy-dev) [ -f /usr/include/hwy/highway.h ] || [ -f /usr/local/include/hwy/highway.h ] ;;
    libgtest-dev) [ -f /usr/include/gtest/gtest.h ] || [ -f /usr/local/include/gtest/gtest.h ] ;;
    libbenchmark-dev)
      [ -f /usr/include/benchmark/benchmark.h ] || [ -f /usr/local/include/benchmark/benchmark.h ] ;;
    python3-mpmath) /usr/bin/python3 -c 'import mpmath' ;;
    python3-scipy) /usr/bin/python3 -c 'import scipy.ndimage' ;;
    clang-format-14) command -v clang-format-14 ;;
    clang-tidy-14) command -v clang-tidy-14 ;;
    clang) command -v clang++ ;;
    *) false ;;
  esac
}

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed' \
    || provided "$1" >/dev/null 2>&1
}

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  # sudo without a password, or one the user can type at a terminal.
  if command -v sudo >/dev/null && { sudo -n true 2>/dev/null || [ -t 0 ]; }; then
    as_root=(sudo)
  else
    echo "install_deps.sh: missing Debian packages: ${missing[*]} (not root and no sudo: ask an administrator to run \"apt-get install ${missing[*]}\")" >&2
    exit 1
  fi
fi
if ! command -v apt-get >/dev/null; then
  echo "install_deps.sh: missing Debian packages: ${missing[*]} (no apt-get here: install their equivalents)" >&2
  exit 1
fi
echo "installing: ${missing[*]}"
"${as_root[@]}" apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
