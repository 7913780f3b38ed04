#!/usr/bin/env bash
# Batch demo: installs what is missing (Octave's parallel package too), builds
# the modules, and resamples every picture of a folder with demo/run_batch.m,
# once with 1 process and once with N, printing the times and the speed-up.
#
#   bash scripts/run_batch.sh [FOLDER [OUTPUT_DIR]]
#
# FOLDER      the pictures (.png, .jpg, .tif, .bmp, .gif); empty or absent: 48
#             generated 1024 x 768 RGB pictures in a temporary folder.
# OUTPUT_DIR  where NAME_tilt.png and NAME_spin.png go; absent: demo_output/batch
#             at the repository's top. Relative paths are taken from the caller's
#             directory.
#
# WARP_BATCH_PROCESSES  the process counts to run, e.g. "1 2 4 8"; default
#                       "1 N" with N the number of processors (nproc).
# WARP_BATCH_PICTURES   how many pictures to generate; default 48.
set -euo pipefail

caller_dir=$(pwd)
repo=$(cd "$(dirname "$0")/.." && pwd)

absolute() {  # a path as given, made absolute against the caller's directory
  case "$1" in
    /*) printf '%s\n' "$1" ;;
    *) printf '%s\n' "$caller_dir/$1" ;;
  esac
}

if [ $# -gt 2 ]; then
  echo "usage: bash scripts/run_batch.sh [FOLDER [OUTPUT_DIR]]" >&2
  exit 2
fi
in_dir=""
if [ $# -ge 1 ] && [ -n "$1" ]; then
  in_dir=$(absolute "$1")
  if [ ! -d "$in_dir" ]; then
    echo "run_batch.sh: no such folder: $1" >&2
    exit 2
  fi
fi
if [ $# -ge 2 ] && [ -n "$2" ]; then
  out_dir=$(absolute "$2")
else
  out_dir="$repo/demo_output/batch"
fi
processes=${WARP_BATCH_PROCESSES:-"1 $(nproc)"}
picture_count=${WARP_BATCH_PICTURES:-48}

cd "$repo"
bash scripts/install_deps.sh batch
# As in run_demo.sh: a new build/ without tests and benchmarks, only the modules.
if [ -f build/CMakeCache.txt ]; then
  cmake -S . -B build
else
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DWARP_BUILD_TESTS=OFF -DWARP_BUILD_BENCH=OFF
fi
cmake --build build -j "$(nproc)" --target $(sed -n '/^[a-z]/p' mex/modules.list)

octave=(octave-cli --no-gui --norc --no-history --path "$repo/build/mex" --path "$repo/demo")
if [ -z "$in_dir" ]; then
  in_dir=$(mktemp -d)
  trap 'rm -rf "$in_dir"' EXIT
  echo "generating $picture_count pictures of 1024 x 768 in $in_dir"
  # The test chart, shifted by a different amount in each picture.
  BATCH_IN="$in_dir" BATCH_COUNT="$picture_count" "${octave[@]}" --eval '
    chart = make_test_chart(768, 1024);
    for k = 1:str2double(getenv("BATCH_COUNT"))
      imwrite(circshift(chart, [5 * k, 11 * k]), fullfile(getenv("BATCH_IN"), sprintf("picture_%02d.png", k)));
    end'
fi

mkdir -p "$out_dir"
out_dir=$(cd "$out_dir" && pwd)
# Paths reach Octave through the environment, so no quoting of them is needed.
BATCH_IN="$in_dir" BATCH_OUT="$out_dir" BATCH_PROCESSES="$processes" "${octave[@]}" --eval '
  run_batch(getenv("BATCH_IN"), getenv("BATCH_OUT"), sscanf(getenv("BATCH_PROCESSES"), "%d"));'

echo "batch results are in: $out_dir"
