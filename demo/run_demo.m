function run_demo(image_path, out_dir)
% RUN_DEMO  Runs tiltwarp, spinwarp and projwarp on one picture and writes the results as PNGs.
%   run_demo(IMAGE_PATH, OUT_DIR) reads IMAGE_PATH (any image imread reads) or, when
%   IMAGE_PATH is empty, makes the colour test chart of make_test_chart. It writes into
%   OUT_DIR (made if missing):
%     original.png                  the picture as the modules get it (uint8)
%     tilt_<t>.png                  tiltwarp(I, t) for t = 2, 1.5, 0.5, 0.75
%     spin_<angle>.png              spinwarp(I, angle) for angle = 30, 45, 90, -20
%     keystone.png                  projwarp: the picture as a trapezoid (a keystoned shot)
%     keystone_corrected.png        projwarp: that trapezoid made square again
%     method_<name>.png             projwarp: a detail magnified 4 times and turned 10
%                                   degrees, once per interpolation method
%     boundary_<mode>.png           projwarp: a tile of the picture turned 30 degrees and
%                                   shrunk, past its edges, in each 'Boundary' mode
%     antialias_<how>.png           a zone plate (rings whose frequency grows to the
%                                   Nyquist frequency at the edges) shrunk 4 times, with
%                                   and without 'Antialias': tiltwarp in rows
%                                   (tilt_plain, tilt_antialias) and projwarp along both
%                                   axes (both_plain, both_antialias), and a projwarp
%                                   keystone that shrinks 1 to 4 (keystone_plain,
%                                   keystone_antialias); without, the outer rings fold
%                                   into false rings, with they fade to grey
%     contact_sheet.png             all of them side by side, the original first
%   tiltwarp, spinwarp and projwarp (build/mex) must be on the path.

  if nargin < 1, image_path = ''; end
  if nargin < 2 || isempty(out_dir), out_dir = 'demo_output'; end
  tilts = [2, 1.5, 0.5, 0.75];
  angles = [30, 45, 90, -20];

  for name = {'tiltwarp', 'spinwarp', 'projwarp'}
    if ~exist(name{1}, 'file')
      error('run_demo:noModule', ...
            '%s is not on the path: build the modules and addpath build/mex', name{1});
    end
    fprintf('%s: %s\n', name{1}, which(name{1}));
  end

  if isempty(image_path)
    I = make_test_chart();
    fprintf('input: built-in test chart\n');
  else
    I = read_as_uint8(image_path);
    fprintf('input: %s\n', image_path);
  end
  fprintf('  %s %s\n', size_text(I), class(I));

  if ~exist(out_dir, 'dir') && ~mkdir(out_dir)
    error('run_demo:outDir', 'cannot make the folder %s', out_dir);
  end

  % uint8 goes straight in, as imread gives it: the modules convert it, and their
  % results (single, same 0..255 scale) go back to uint8 for the PNG.
  tiles = {I};
  names = {'original.png'};
  for t = tilts
    J = tiltwarp(I, t);
    expect_single(J, sprintf('tiltwarp(I, %g)', t));
    % Rows follow trunc(rows * single(1/t)); columns and colour planes are kept.
    rows = fix(single(size(I, 1)) * (single(1) / single(t)));
    if size(J, 1) ~= rows || size(J, 2) ~= size(I, 2) || size(J, 3) ~= size(I, 3)
      error('run_demo:badSize', 'tiltwarp(I, %g) gave %s, expected %d rows', ...
            t, size_text(J), rows);
    end
    tiles{end + 1} = to_uint8(J);
    names{end + 1} = sprintf('tilt_%g.png', t);
    fprintf('tiltwarp(I, %g): %s single\n', t, size_text(J));
  end
  for a = angles
    R = spinwarp(I, a);
    expect_single(R, sprintf('spinwarp(I, %g)', a));
    if size(R, 3) ~= size(I, 3) ...
       || (a == 90 && (size(R, 1) ~= size(I, 2) || size(R, 2) ~= size(I, 1)))
      error('run_demo:badSize', 'spinwarp(I, %g) gave %s for %s', ...
            a, size_text(R), size_text(I));
    end
    tiles{end + 1} = to_uint8(R);
    names{end + 1} = sprintf('spin_%g.png', a);
    fprintf('spinwarp(I, %g): %s single\n', a, size_text(R));
  end

  [tiles, names] = projwarp_pictures(I, tiles, names);
  [tiles, names] = antialias_pictures(tiles, names);

  written = 0;
  for k = 1:numel(tiles)
    if isempty(tiles{k})
      % A picture fewer rows than t gives an empty tilt: there is nothing to draw.
      fprintf('%s: empty result, not written\n', names{k});
      continue;
    end
    imwrite(tiles{k}, fullfile(out_dir, names{k}));
    written = written + 1;
  end
  imwrite(contact_sheet(tiles), fullfile(out_dir, 'contact_sheet.png'));
  fprintf('wrote %d pictures and contact_sheet.png to %s\n', written, out_dir);
end

function [tiles, names] = projwarp_pictures(I, tiles, names)
  % A keystone and its correction, then one picture per interpolation method.
  [rows, cols, ~] = size(I);
  % Output frame: where the input's corners land. The top edge shrinks to 70%,
  % as in a picture taken from below.
  inset = 0.15 * cols;
  trapezoid = [inset 0; cols - inset 0; 0 rows; cols rows];
  K = projwarp(I, trapezoid, [rows cols], 'Frame', 'output');
  % Sampling frame: the output's corners are read at the trapezoid's corners,
  % which undoes the keystone (up to the detail it lost at the top).
  C = projwarp(K, trapezoid, [rows cols]);
  expect_single(C, 'projwarp keystone correction');
  tiles(end + 1:end + 2) = {to_uint8(K), to_uint8(C)};
  names(end + 1:end + 2) = {'keystone.png', 'keystone_corrected.png'};
  fprintf('projwarp keystone and correction: %s single\n', size_text(C));

  % A detail of a quarter of the shorter side, magnified 4 times and turned
  % 10 degrees about its centre: the sampling frame holds the detail's corners.
  side = floor(min(rows, cols) / 4);
  centre = [cols rows] / 2;
  c = cosd(10);  s = sind(10);
  corners = ([0 0; side 0; 0 side] - side / 2) * [c s; -s c] + centre;
  methods = {{'nearest', 'Method', 'nearest'}, {'linear', 'Method', 'linear'}, ...
             {'keys', 'Method', 'keys'}, {'spline3', 'Method', 'spline', 'Order', 3}, ...
             {'spline11', 'Method', 'spline', 'Order', 11}};
  for k = 1:numel(methods)
    m = methods{k};
    D = projwarp(I, corners, 4 * [side side], m{2:end}, 'Background', 224);
    expect_single(D, ['projwarp ' m{1}]);
    tiles{end + 1} = to_uint8(D);
    names{end + 1} = sprintf('method_%s.png', m{1});
    fprintf('projwarp detail, %s: %s single\n', m{1}, size_text(D));
  end

  % A tile of a third of the shorter side, turned 30 degrees and shrunk to 60%
  % about its centre, onto a result of its size: the corners read past the
  % tile's edges, where each mode continues it (fill: background 224).
  side = floor(min(rows, cols) / 3);
  top = floor((rows - side) / 2);  left = floor((cols - side) / 2);
  T = I(top + (1:side), left + (1:side), :);
  c = cosd(30) / 0.6;  s = sind(30) / 0.6;
  corners = ([0 0; side 0; 0 side] - side / 2) * [c s; -s c] + side / 2;
  for b = {'fill', 'replicate', 'symmetric', 'mirror', 'circular'}
    B = projwarp(T, corners, [side side], 'Boundary', b{1}, 'Background', 224);
    expect_single(B, ['projwarp boundary ' b{1}]);
    tiles{end + 1} = to_uint8(B);
    names{end + 1} = sprintf('boundary_%s.png', b{1});
    fprintf('projwarp turned tile, boundary %s: %s single\n', b{1}, size_text(B));
  end
end

function [tiles, names] = antialias_pictures(tiles, names)
  % A 512 x 512 zone plate: the local frequency is r / 512 cycles per pixel at
  % radius r, the input's Nyquist frequency at the middle of each edge.
  n = 512;
  [x, y] = meshgrid((0:n - 1) - n / 2 + 0.5);
  Z = single(127.5 + 127.5 * cos(pi * (x .^ 2 + y .^ 2) / n));
  frame = [0 0; n 0; 0 n];
  % Turned a little and seen in perspective: the top row reads a quarter of
  % the plate's width, the bottom row all of it.
  keystone = [200 20; 328 40; 0 n; n n - 20];
  shrinks = {
    'tilt_plain',      tiltwarp(Z, 4, 'Boundary', 'symmetric')
    'tilt_antialias',  tiltwarp(Z, 4, 'Boundary', 'symmetric', 'Antialias', true)
    'both_plain',      projwarp(Z, frame, [n n] / 4, 'Boundary', 'symmetric')
    'both_antialias',  projwarp(Z, frame, [n n] / 4, 'Boundary', 'symmetric', 'Antialias', true)
    'keystone_plain',  projwarp(Z, keystone, [n n] / 4, 'Boundary', 'symmetric')
    'keystone_antialias', projwarp(Z, keystone, [n n] / 4, 'Boundary', 'symmetric', 'Antialias', true)
  };
  for k = 1:rows(shrinks)
    expect_single(shrinks{k, 2}, ['antialias ' shrinks{k, 1}]);
    tiles{end + 1} = to_uint8(shrinks{k, 2});
    names{end + 1} = sprintf('antialias_%s.png', shrinks{k, 1});
    fprintf('zone plate shrunk, %s: %s single\n', shrinks{k, 1}, size_text(shrinks{k, 2}));
  end
end

function I = read_as_uint8(path)
  % The demo shows the modules on 0..255 pictures, where the background 128 of
  % spinwarp is mid-grey; other classes are brought to that scale first.
  [I, map] = imread(path);
  if ~isempty(map)
    % Indexed picture: integer (and logical) indices count from 0, floating ones from 1.
    index = double(I);
    if ~isfloat(I)
      index = index + 1;
    end
    I = ind2rgb(index, map);
  end
  if size(I, 3) > 3
    I = I(:, :, 1:3);   % CMYK or extra planes: keep three for the PNGs
  end
  if isa(I, 'uint8')
    return;
  elseif islogical(I)
    I = uint8(I) * 255;
  elseif isinteger(I)
    lo = double(intmin(class(I)));
    hi = double(intmax(class(I)));
    I = uint8(255 * (double(I) - lo) / (hi - lo));
  else
    I = double(I);
    if max(I(:)) <= 1
      I = 255 * I;
    end
    I = to_uint8(I);
  end
end

function U = to_uint8(X)
  % Clip to 0..255 (cubic B-splines overshoot a little at sharp edges) and round.
  X = double(X);
  X(isnan(X)) = 0;
  U = uint8(round(min(max(X, 0), 255)));
end

function expect_single(X, what)
  if ~isa(X, 'single') || ~isreal(X)
    error('run_demo:badClass', '%s gave class %s, expected real single', what, class(X));
  end
end

function S = contact_sheet(tiles)
  % Side by side, top-aligned, on light neutral grey: a colour that neither
  % tiltwarp's background 0 nor spinwarp's 128 takes, so every tile's edge shows.
  pad = uint8(224);
  gap = 12;
  planes = max(cellfun(@(t) size(t, 3), tiles));
  height = max(cellfun(@(t) size(t, 1), tiles));
  width = sum(cellfun(@(t) size(t, 2), tiles)) + gap * (numel(tiles) + 1);
  S = repmat(pad, height + 2 * gap, width, planes);
  x = gap;
  for k = 1:numel(tiles)
    t = tiles{k};
    if size(t, 3) < planes
      t = repmat(t, 1, 1, planes);
    end
    S(gap + (1:size(t, 1)), x + (1:size(t, 2)), :) = t;
    x = x + size(t, 2) + gap;
  end
end

function s = size_text(X)
  s = strjoin(arrayfun(@num2str, size(X), 'UniformOutput', false), 'x');
end
