#!/usr/bin/env bash
# Runs build_matlab (the repository's mex build for MATLAB, here through
# Octave's mex) from a scratch folder into a scratch output folder, both with
# a space in their names, and checks the result (check_build_matlab.m).
#
#   bash run_build_matlab_test.sh OCTAVE_CLI MEX_DIR VERSION
set -euo pipefail
octave_cli=$1
mex_dir=$2
version=$3
here=$(cd "$(dirname "$0")" && pwd)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/current folder"
cd "$scratch/current folder"
# Paths reach Octave through the environment, so no quoting of them is needed.
BUILD_OUT="$scratch/matlab modules" CMAKE_MEX_DIR="$mex_dir" WARP_VERSION="$version" \
  "$octave_cli" --no-gui --norc --no-history --eval \
  "addpath('$here'); check_build_matlab(getenv('BUILD_OUT'), getenv('CMAKE_MEX_DIR'), getenv('WARP_VERSION'));"
