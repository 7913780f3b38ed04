#!/bin/sh
# Prints what a module call costs beside its core (bench/module_calls.m),
# for the modules of a build directory: bench/module_calls.sh [BUILD_DIR]
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
if [ ! -f "$build/bench/warp_bench_probe.mex" ]; then
    echo "module_calls: $build/bench/warp_bench_probe.mex missing; build with WARP_BUILD_BENCH=ON" >&2
    exit 1
fi
exec octave-cli --norc --no-gui --no-history --eval \
    "addpath('$build/mex'); addpath('$build/bench'); addpath('$root/bench'); module_calls()"
