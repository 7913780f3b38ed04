#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang (address and undefined-behaviour
# sanitizers on) in build-fuzz/ and runs every one for SECONDS (default 60),
# all at once, so the wall time is about SECONDS plus the build on any number
# of cores. Each runs on its own copy of the committed seeds under
# build-fuzz/corpus/ (new inputs never land in the repository); a failing
# input is saved under build-fuzz/artifacts/. Exits non-zero if any harness
# finds a fault or does not run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
case "$seconds" in
  '' | *[!0-9]*) echo "usage: $0 [SECONDS]" >&2; exit 2 ;;
esac

cores=(projective_resample finvspline rotate_bilinear tilt_resample spline_weights)
build=build-fuzz

# clang with its libFuzzer and sanitizer runtimes, and cmake and make,
# installed with apt-get when missing.
fuzzer_links() {
  command -v clang++ >/dev/null 2>&1 || return 1
  echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' \
    | clang++ -x c++ -fsanitize=fuzzer,address,undefined -o /dev/null - >/dev/null 2>&1
}
missing=()
for tool in cmake make; do
  command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
fuzzer_links || missing+=(clang)
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -q
  if [[ " ${missing[*]} " == *" clang "* ]]; then
    # Debian 12 and later name the runtimes of the default clang generically.
    if apt-cache show libclang-rt-dev >/dev/null 2>&1; then
      missing+=(libclang-rt-dev)
    else
      missing+=(libclang-rt-14-dev)
    fi
  fi
  echo "installing: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
  fuzzer_links || { echo "clang++ cannot link -fsanitize=fuzzer,address,undefined" >&2; exit 1; }
fi

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DWARP_BUILD_FUZZ=ON -DWARP_BUILD_MEX=OFF -DWARP_BUILD_TESTS=OFF -DWARP_BUILD_BENCH=OFF
cmake --build "$build" --target fuzz_all -j "${WARP_BUILD_JOBS:-$(nproc)}"

mkdir -p "$build/logs"
pids=()
for core in "${cores[@]}"; do
  corpus="$build/corpus/$core"
  artifacts="$build/artifacts/$core"
  mkdir -p "$corpus" "$artifacts"
  cp -p tests/fuzz/seeds/"$core"/* "$corpus"/
  # -timeout: one input hanging for 10 s is a fault; -rss_limit_mb bounds a
  # runaway allocation.
  "$build/tests/fuzz/fuzz_$core" "$corpus" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/" \
    >"$build/logs/$core.log" 2>&1 &
  pids+=($!)
done

failed=()
for k in "${!cores[@]}"; do
  core="${cores[$k]}"
  if wait "${pids[$k]}"; then
    runs=$(grep -a -o 'stat::number_of_executed_units: *[0-9]*' "$build/logs/$core.log" | grep -o '[0-9]*$' || true)
    echo "fuzz_$core: clean, ${runs:-?} inputs in ${seconds} s"
  else
    failed+=("$core")
    echo "fuzz_$core: FAILED (log $build/logs/$core.log, inputs in $build/artifacts/$core/)"
    grep -a -E 'fuzz check failed|ERROR|runtime error|SUMMARY|differs|expected' "$build/logs/$core.log" | head -n 12 || true
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing failed: ${failed[*]}" >&2
  exit 1
fi
echo "fuzzing: all ${#cores[@]} harnesses clean"
