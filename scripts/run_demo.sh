#!/usr/bin/env bash
# Main job: installs what is missing, builds the modules (only those), then runs them from
# octave-cli on a picture and writes PNGs of a few tilts and turns and a contact sheet.
#
#   bash scripts/run_demo.sh [IMAGE [OUTPUT_DIR]]
#
# IMAGE       any picture imread reads; empty or absent: a generated colour test chart.
# OUTPUT_DIR  where the PNGs go; absent: $WARP_DEMO_OUT if set, else demo_output/ at the
#             repository's top. Relative paths are taken from the caller's directory.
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
  echo "usage: bash scripts/run_demo.sh [IMAGE [OUTPUT_DIR]]" >&2
  exit 2
fi

image=""
if [ $# -ge 1 ] && [ -n "$1" ]; then
  image=$(absolute "$1")
  if [ ! -f "$image" ]; then
    echo "run_demo.sh: no such image: $1" >&2
    exit 2
  fi
fi
if [ $# -ge 2 ] && [ -n "$2" ]; then
  out_dir=$(absolute "$2")
elif [ -n "${WARP_DEMO_OUT:-}" ]; then
  out_dir=$(absolute "$WARP_DEMO_OUT")
else
  out_dir="$repo/demo_output"
fi

cd "$repo"
# Only what the demo needs: no test or benchmark libraries, no test targets.
bash scripts/install_deps.sh demo
# A new build/ is configured without tests and benchmarks; one that exists
# keeps its settings (scripts/run_tests.sh turns them on).
if [ -f build/CMakeCache.txt ]; then
  cmake -S . -B build
else
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DWARP_BUILD_TESTS=OFF -DWARP_BUILD_BENCH=OFF
fi
cmake --build build -j "$(nproc)" --target $(sed -n '/^[a-z]/p' mex/modules.list)

for m in $(sed -n "/^[a-z]/p" mex/modules.list); do
  if [ ! -f "build/mex/$m.mex" ]; then
    echo "run_demo.sh: the build made no build/mex/$m.mex" >&2
    exit 1
  fi
done

mkdir -p "$out_dir"
out_dir=$(cd "$out_dir" && pwd)

# Paths reach Octave through the environment, so no quoting of them is needed.
DEMO_IMAGE="$image" DEMO_OUT="$out_dir" \
  octave-cli --no-gui --norc --no-history \
    --path "$repo/build/mex" --path "$repo/demo" \
    --eval 'run_demo(getenv("DEMO_IMAGE"), getenv("DEMO_OUT"))'

echo "demo pictures are in: $out_dir"
