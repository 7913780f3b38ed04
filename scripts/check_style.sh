#!/usr/bin/env bash
# Holds the C++ sources to the repository's style configs: clang-format 14
# with .clang-format must change nothing, and clang-tidy 14 with .clang-tidy
# (the naming check only) must find nothing. Exits non-zero and prints each
# finding otherwise.
#
#   bash scripts/check_style.sh [BUILD_DIR]
#
# clang-tidy reads the compile commands of BUILD_DIR (default build), which
# must have been configured with CMAKE_EXPORT_COMPILE_COMMANDS=ON, as
# scripts/run_tests.sh does; where it has none, the tests and benchmarks are
# configured (not built) into build-style for their commands. The fuzz
# harnesses, built only by clang in their own tree, take the commands
# clang-tidy infers from the test sources beside them.
#
# Both tools are pinned to version 14 (Debian 12's clang-format-14 and
# clang-tidy-14, which scripts/install_deps.sh installs): other versions lay
# out and parse the same code differently.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

for tool in clang-format-14 clang-tidy-14; do
  if ! command -v "$tool" >/dev/null; then
    echo "check_style: $tool not found (Debian: apt-get install $tool; or bash scripts/install_deps.sh test)" >&2
    exit 1
  fi
done

if [ ! -f "$build/compile_commands.json" ]; then
  build=build-style
  cmake -S . -B "$build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DCMAKE_BUILD_TYPE=Release \
    -DWARP_BUILD_TESTS=ON -DWARP_BUILD_BENCH=ON >/dev/null
fi

mapfile -t sources < <(git ls-files -- common projective tiltwarp spinwarp projwarp tests bench \
  | grep -E '\.(h|cpp)$')
# The largest units first (the Highway kernels, parsed once per target),
# so that no long one is left running alone at the end.
mapfile -t units < <(printf '%s\n' "${sources[@]}" | grep -E '\.cpp$' | xargs ls -S)

status=0
# --Werror turns each place that would change into an error naming file and line.
if ! clang-format-14 --style=file --dry-run --Werror "${sources[@]}"; then
  echo "check_style: clang-format-14 would change the files above (run: clang-format-14 -i FILE)" >&2
  status=1
fi

# One clang-tidy per translation unit, as many at once as there are cores;
# a header's findings come once from every unit that includes it, so they
# are counted once.
findings=$(printf '%s\n' "${units[@]}" \
  | xargs -P "$(nproc)" -n 1 clang-tidy-14 -p "$build" --quiet 2>/dev/null \
  | grep -E '^[^ ].*: (warning|error): ' | sort -u || true)
if [ -n "$findings" ]; then
  printf '%s\n' "$findings"
  echo "check_style: clang-tidy-14 found $(printf '%s\n' "$findings" | wc -l) names or errors (above)" >&2
  status=1
fi

[ "$status" -eq 0 ] && echo "check_style: ${#sources[@]} sources as .clang-format and .clang-tidy describe"
exit "$status"
