#!/usr/bin/env bash
# Runs a batch of host calls, good and bad, under valgrind memcheck in
# octave-cli, and fails on any error (invalid access, use of undefined values,
# bad free, leak) with a frame in one of the modules (BUILD_DIR/mex/*.mex).
# Octave itself leaves many errors of its own, mostly leaks at exit; those are
# counted and ignored.
#
#   bash scripts/valgrind_host.sh             # builds build/ first, then checks it
#   bash scripts/valgrind_host.sh BUILD_DIR   # checks the modules already in BUILD_DIR/mex
#
# Run by hand (a few minutes); the XML report stays in BUILD_DIR/valgrind/.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

if [ $# -eq 0 ]; then
  build_dir="$root/build"
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build -j "$(nproc)"
else
  build_dir="$(cd "$1" && pwd)"
fi
command -v valgrind >/dev/null || { echo "valgrind is not installed (apt-get install valgrind)" >&2; exit 2; }

shopt -s nullglob
modules=("$build_dir"/mex/*.mex)
if [ ${#modules[@]} -eq 0 ]; then
  echo "no modules in $build_dir/mex" >&2
  exit 2
fi
out_dir="$build_dir/valgrind"
mkdir -p "$out_dir"
xml="$out_dir/memcheck.xml"
batch="$out_dir/valgrind_batch.m"

# Every class and a spread of shapes: empty in each dimension, 1 x 1, single
# rows and columns, shapes across the 32-pixel transpose tiles, N-D pages;
# tilts that squeeze, keep, stretch and leave no rows; angles with and
# without a change of canvas; sides at 2^31 - 1 and arrays with no pages.
# Then every refused call of the host tests, Octave's compact matrices
# (ranges, diagonal and permutation matrices) in every argument, and
# 'Antialias' on general frames, good and refused.
cat >"$batch" <<'EOF'
function valgrind_batch()
  classes = {'single', 'double', 'uint8', 'int8', 'uint16', 'int16', ...
             'uint32', 'int32', 'uint64', 'int64', 'logical'};
  shapes = {[0 0], [0 5], [5 0], [1 1], [1 7], [7 1], [9 13], [33 70], [130 257], ...
            [9 13 3], [6 5 2 2], [4 0 3], [0 4 2]};
  tilts = [0.3 1 2 2.5 1e3];
  angles = [0 30 90 -45 270 1e5];
  calls = 0;
  for c = 1:numel(classes)
    for s = 1:numel(shapes)
      image = sample_image(shapes{s}, classes{c});
      for t = tilts
        result = tiltwarp(image, t);
        assert(isa(result, 'single'), 'tiltwarp result class');
        calls += 1;
      end
      for a = angles
        result = spinwarp(image, a);
        assert(isa(result, 'single'), 'spinwarp result class');
        calls += 1;
      end
      % The result in the image's class, made band by band.
      result = tiltwarp(image, 0.3, 'OutputClass', 'same');
      assert(isa(result, classes{c}), 'tiltwarp same class');
      result = spinwarp(image, 30, 'OutputClass', 'same');
      assert(isa(result, classes{c}), 'spinwarp same class');
      result = projwarp(image, [1 0.5; 8 2; 0 5.5], [40 300], 'Method', 'keys', 'OutputClass', 'same');
      assert(isa(result, classes{c}), 'projwarp same class');
      calls += 3;
    end
  end
  % Sides at 2^31 - 1 and no pages: answered from the size rules alone.
  huge = {@() tiltwarp(zeros(2^31 - 1, 0, 'single'), 1), ...
          @() spinwarp(zeros(2147483617, 0, 'single'), 0), ...
          @() tiltwarp(zeros(0, 2147483617, 'single'), 1), ...
          @() spinwarp(zeros(0, 2147483617, 'single'), 0), ...
          @() tiltwarp(zeros(20000, 20000, 0, 'single'), 0.5), ...
          @() spinwarp(zeros(20000, 20000, 0, 'uint8'), 45)};
  for k = 1:numel(huge)
    try
      huge{k}();
    catch
    end
    calls += 1;
  end
  printf('%d calls over the classes and shapes\n', calls);
  test_bad_calls();
  test_projwarp_bad_calls();
  printf('bad calls refused\n');
  test_compact_matrices();
  printf('compact matrices read as full ones\n');
  antialias_calls();
  printf('antialias calls on general frames\n');
end

% 'Antialias' on frames that turn or bend the axes, each with its footprint
% grid in bands and nested resamples; frames the grid refuses, empty
% images and points that are not finite, refused or answered at once.
function antialias_calls()
  I = sample_image([40 30], 'single');
  turned = [3 2; 28 12; -4 35];
  keystone = [10 5; 25 5; -10 30; 45 30];
  projwarp(I, turned, [12 9], 'Antialias', true, 'Threads', 3);
  projwarp(uint8(I), keystone, [12 12], 'Antialias', true, 'Boundary', 'replicate', 'Method', 'spline');
  projwarp(I, [0 0; 40 0; 0 30; -40 -30], [20 20], 'Antialias', true);
  projwarp(zeros(0, 5, 'single'), turned, [12 9], 'Antialias', true);
  projwarp(I, turned, [0 9], 'Antialias', true);
  expect_error(@() projwarp(I, [0 0; 1e6 3; 0 1e6; 1e7 1e7], [20 20], 'Antialias', true, ...
                            'Boundary', 'replicate'), 'projwarp:tooLarge', 'steep frame');
  expect_error(@() projwarp(I, [3 2; 3e30 12; -4 35], [12 9], 'Antialias', true, 'Boundary', 'mirror'), ...
               'projwarp:tooLarge', 'huge point');
  expect_error(@() projwarp(I, [NaN 2; 28 12; -4 35], [12 9], 'Antialias', true), ...
               'projwarp:badPoints', 'NaN point');
  expect_error(@() projwarp(I, [3 2; 28 12; -4 35; Inf 40], [12 9], 'Antialias', true), ...
               'projwarp:badPoints', 'infinite fourth point');
end

function image = sample_image(shape, class_name)
  values = reshape(mod((0:prod(shape) - 1) * 37, 251), shape);
  if strcmp(class_name, 'logical')
    image = values > 125;
  else
    image = cast(values, class_name);
  end
end
EOF

echo "valgrind memcheck over: ${modules[*]}"
start=$(date +%s)
octave_status=0
valgrind --tool=memcheck --xml=yes --xml-file="$xml" --keep-debuginfo=yes \
    --leak-check=full --show-leak-kinds=definite,indirect,possible \
    --errors-for-leak-kinds=definite,indirect,possible --num-callers=40 \
  octave-cli --no-gui --norc --no-history --eval \
    "addpath('$build_dir/mex'); addpath('$root/tests/host'); addpath('$out_dir'); valgrind_batch();" \
  || octave_status=$?
elapsed=$(( $(date +%s) - start ))

# An error is ours when any of its stacks (where it happened, where the block
# was allocated or freed) has a frame in a module; keep_debuginfo keeps the
# modules' frames named after Octave unloads them at exit.
filter_status=0
awk -v module_list="${modules[*]}" '
  BEGIN { n = split(module_list, names, " "); for (i = 1; i <= n; i++) ours_obj[names[i]] = 1 }
  /<error>/   { in_error = 1; ours = 0; text = ""; kind = "" }
  in_error {
    line = $0
    if (line ~ /<kind>/) { kind = line; gsub(/.*<kind>|<\/kind>.*/, "", kind) }
    if (line ~ /<text>|<what>/) { w = line; gsub(/.*<(text|what)>|<\/(text|what)>.*/, "", w); text = text "  " w "\n" }
    if (line ~ /<obj>/) { o = line; gsub(/.*<obj>|<\/obj>.*/, "", o); if (o in ours_obj) ours = 1 }
    if (line ~ /<fn>/ && shown < 12) {
      f = line; gsub(/.*<fn>|<\/fn>.*/, "", f); gsub(/&amp;/, "\\&", f); gsub(/&lt;/, "<", f); gsub(/&gt;/, ">", f)
      frames = frames "    " f "\n"; shown += 1
    }
  }
  /<\/error>/ {
    if (ours) { found += 1; printf "%s\n%s%s\n", kind, text, frames }
    else host += 1
    in_error = 0; frames = ""; shown = 0
  }
  END {
    printf "valgrind: %d errors with a frame in the modules, %d of the host ignored\n", found, host
    exit found > 0 ? 1 : 0
  }' "$xml" || filter_status=$?

echo "valgrind run took ${elapsed} s; report: $xml"
if [ "$octave_status" -ne 0 ]; then
  echo "valgrind_host: FAILED: the batch failed in octave-cli (exit status $octave_status)" >&2
  exit 1
fi
if [ "$filter_status" -ne 0 ]; then
  echo "valgrind_host: FAILED: errors in the modules (above)" >&2
  exit 1
fi
echo "valgrind_host: no error in the modules"
