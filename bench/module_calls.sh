#!/bin/sh
# Prints what a module call costs beside its core (bench/module_calls.m),
# for the modules of a build directory: bench/module_calls.sh [BUILD_DIR]
#
# Twice: first with every allocation of 1 MB or more a fresh mapping of its
# own (glibc's mmap threshold fixed, so that it no longer follows the sizes
# freed), so that every call, core and floor faults in all its pages each
# time and the figures compare like with like; then with the allocator's
# defaults, under which a buffer may come back resident from the heap or
# not, depending on what was freed before. Then the time and peak extra
# memory of calls on long thin shapes and of long results (bench/thin_calls.m),
# and, both ways again, 'OutputClass', 'same' beside the single result on a
# uint8 RGB picture (bench/class_calls.m). Last, the speed-up on threads of
# the cores (bench/thread_speedup) and of the module calls
# (bench/thread_calls.m) on the same workloads; WARP_BENCH_THREADS (default
# 8) and WARP_BENCH_SIDE (default 4096) set the count and the side.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
if [ ! -f "$build/bench/warp_bench_probe.mex" ]; then
    echo "module_calls: $build/bench/warp_bench_probe.mex missing; build with WARP_BUILD_BENCH=ON" >&2
    exit 1
fi
paths="addpath('$build/mex'); addpath('$build/bench'); addpath('$root/bench');"
fresh_pages="${GLIBC_TUNABLES:+$GLIBC_TUNABLES:}glibc.malloc.mmap_threshold=1048576"
defaults="${GLIBC_TUNABLES:-}"
# octave_eval TUNABLES EXPRESSION: EXPRESSION in octave-cli under glibc's
# TUNABLES ($fresh_pages or $defaults), with the bench folders on the path.
octave_eval() {
    GLIBC_TUNABLES=$1 octave-cli --norc --no-gui --no-history --eval "$paths $2"
}
echo "Fresh pages (every buffer of 1 MB or more mapped anew):"
octave_eval "$fresh_pages" 'module_calls()'
echo
echo "The allocator's defaults (pages recycled as it happens):"
octave_eval "$defaults" "module_calls('no_memory')"
echo
echo "Long thin shapes beside a square, and long results (bench/thin_calls.m):"
octave_eval "$defaults" 'thin_calls()'
echo
echo "'OutputClass', 'same' beside 'single' on uint8 RGB pictures (bench/class_calls.m), fresh pages:"
octave_eval "$fresh_pages" 'class_calls()'
echo
echo "The same with the allocator's defaults:"
octave_eval "$defaults" 'class_calls()'
echo
threads=${WARP_BENCH_THREADS:-8}
side=${WARP_BENCH_SIDE:-4096}
echo "The cores on $threads threads against 1 (bench/thread_speedup):"
"$build/bench/thread_speedup" "$side" "$threads"
echo
echo "The module calls on 'Threads', $threads against 1 (bench/thread_calls.m):"
octave_eval "$defaults" "thread_calls($side, $threads)"
