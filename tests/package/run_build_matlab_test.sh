#!/usr/bin/env bash
# Runs build_matlab (the repository's mex build for MATLAB, here through
# Octave's mex) from a scratch folder into a scratch output folder, both with
# a space in their names, and checks the result (check_build_matlab.m).
# pkg-config finds no Highway here, as wherever none is installed (MATLAB
# on Windows or macOS), so build_matlab is given Highway's release source
# (HIGHWAY below) and compiles its library into each module.
#
#   bash run_build_matlab_test.sh OCTAVE_CLI MEX_DIR VERSION HIGHWAY
#
# HIGHWAY is the release tarball or folder the build itself took, or else a
# cache folder that scripts/fetch_highway_source.sh fetches the tarball into.
set -euo pipefail
octave_cli=$1
mex_dir=$2
version=$3
highway=$4
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
if [ -f "$highway" ] || [ -f "$highway/hwy/highway.h" ]; then
  hwy_tarball=$highway
else
  hwy_tarball=$(bash "$repo/scripts/fetch_highway_source.sh" "$highway")
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/current folder" "$scratch/no-pkgconfig"
cd "$scratch/current folder"
# Paths reach Octave through the environment, so no quoting of them is needed.
BUILD_OUT="$scratch/matlab modules" CMAKE_MEX_DIR="$mex_dir" WARP_VERSION="$version" \
  HIGHWAY_SOURCE="$hwy_tarball" PKG_CONFIG_LIBDIR="$scratch/no-pkgconfig" PKG_CONFIG_PATH= \
  "$octave_cli" --no-gui --norc --no-history --eval \
  "addpath('$here'); check_build_matlab(getenv('BUILD_OUT'), getenv('CMAKE_MEX_DIR'), getenv('WARP_VERSION'), getenv('HIGHWAY_SOURCE'));"

# Highway is linked into the modules, not asked for at run time.
for module in "$scratch/matlab modules"/*.mex; do
  if objdump -p "$module" | grep -E 'NEEDED +libhwy'; then
    echo "$(basename "$module") from build_matlab needs libhwy at run time; Highway's sources should be compiled in" >&2
    exit 1
  fi
done
