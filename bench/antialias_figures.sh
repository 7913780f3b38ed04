#!/bin/sh
# Prints the grating table, the natural picture's SNR and the timings of
# 'Antialias' (bench/antialias_figures.m) for the modules of a build
# directory: bench/antialias_figures.sh [BUILD_DIR]
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
octave-cli --norc --no-gui --no-history --eval \
    "addpath('$build/mex'); addpath('$root/bench'); antialias_figures()"
