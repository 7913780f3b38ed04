function rotation_roundtrip(picture_path)
% ROTATION_ROUNDTRIP  How well each interpolation keeps a picture through repeated turns.
%   rotation_roundtrip() turns a generated natural picture (make_natural_picture, 256 x 256)
%   15 times by 24 degrees about its centre, keeping its size, with projwarp for every
%   method and B-spline order, and prints the signal-to-noise ratio of the result against
%   the original inside the central disc that never leaves the canvas, and the time of the
%   15 turns. rotation_roundtrip(FILE) takes a picture file instead (made grey, 0..255).
%   Where Debian's Python with scipy and OpenCV is found (/usr/bin/python3), the same turns
%   of the same picture are made with scipy.ndimage.rotate (orders 1, 3, 5) and
%   cv2.warpAffine (linear, cubic, Lanczos-4) and printed in the same table.
%   projwarp must be on the path.
%
%   SNR = 10 log10(var(original) / mean((result - original)^2)) over the disc, in dB.

  turns = 15;
  angle = 24;
  if nargin < 1 || isempty(picture_path)
    I = make_natural_picture(256);
    source = 'generated natural picture, 256 x 256';
  else
    I = double(imread(picture_path));
    if ndims(I) == 3, I = mean(I, 3); end
    source = picture_path;
  end
  I = single(I);
  [rows, cols] = size(I);
  mask = disc_mask(rows, cols);

  methods = {{'nearest', 'Method', 'nearest'}, {'linear', 'Method', 'linear'}, ...
             {'keys (a = -0.5)', 'Method', 'keys'}};
  for order = 3:2:11
    methods{end + 1} = {sprintf('spline order %d', order), 'Method', 'spline', 'Order', order};
  end

  % The sampling frame of a turn by `angle` degrees about the centre, size kept: where the
  % output's corners (0, 0), (cols, 0) and (0, rows) are sampled in the input.
  c = cosd(angle);  s = sind(angle);
  centre = [cols, rows] / 2;
  corners = [0 0; cols 0; 0 rows] - centre;
  P = corners * [c s; -s c] + centre;

  fprintf('%d turns of %g degrees, %s\n', turns, angle, source);
  fprintf('%-28s %10s %12s\n', 'method', 'SNR (dB)', 'time (ms)');
  for k = 1:numel(methods)
    m = methods{k};
    J = I;
    tic;
    for t = 1:turns
      J = projwarp(J, P, [rows cols], m{2:end});
    end
    elapsed = toc;
    fprintf('%-28s %10.2f %12.1f\n', ['projwarp ' m{1}], snr_in(J, I, mask), 1000 * elapsed);
  end

  peers = fullfile(fileparts(mfilename('fullpath')), 'rotation_roundtrip_peers.py');
  python = '/usr/bin/python3';
  if exist(python, 'file')
    file = [tempname() '.f32'];
    fid = fopen(file, 'w');
    fwrite(fid, I, 'single');
    fclose(fid);
    status = system(sprintf('%s "%s" "%s" %d %d %d %g', python, peers, file, rows, cols, turns, angle));
    delete(file);
    if status ~= 0
      fprintf('(the peers did not run: scipy and OpenCV for /usr/bin/python3 are python3-scipy and python3-opencv)\n');
    end
  end
end

function mask = disc_mask(rows, cols)
  % The disc about the centre that no turn brings near the canvas's edge; the margin keeps
  % out the background the splines' prefilter spreads in from the corners.
  [x, y] = meshgrid((0:cols - 1) + 0.5, (0:rows - 1) + 0.5);
  radius = min(rows, cols) / 2 - 16;
  mask = hypot(x - cols / 2, y - rows / 2) <= radius;
end

function value = snr_in(J, I, mask)
  ref = double(I(mask));
  err = double(J(mask)) - ref;
  value = 10 * log10(var(ref, 1) / mean(err .^ 2));
end
