function test_antialias_general()
  % 'Antialias' on frames that turn or bend the axes. A grating
  % 100 + 50 cos(2 pi f y) under a frame turned by 30 degrees and shrunk by
  % 2, 3, 4 and 7.5 keeps >= 0.97 of its amplitude at 0.4 times the new
  % Nyquist frequency 1 / (2 s) and leaves <= 0.01 from 1.6 times it to the
  % input's; so does a keystone whose shrink runs from 1 at the top of the
  % result to 4 at its bottom, in windows of rows of the result, for
  % gratings along x and along y, each window held to its own shrink (the
  % least for the stopband, where 1.6 times the new Nyquist frequency is
  % highest). Pages and threads change no bit; a frame that shrinks nowhere
  % gives the bits of no antialiasing.
  N = 512;
  [X, Y] = meshgrid(0:N - 1, 0:N - 1);
  turn = [cosd(30) -sind(30); sind(30) cosd(30)];
  for s = [2 3 4 7.5]
    n = floor(0.95 * N / (s * sqrt(2)));
    corners = [0 0; n 0; 0 n]';
    P = (N / 2 + s * turn * (corners - n / 2))';
    [xo, yo] = meshgrid((0:n - 1) + 0.5, (0:n - 1) + 0.5);
    at = N / 2 + s * (turn(2, 1) * (xo - n / 2) + turn(2, 2) * (yo - n / 2)) - 0.5;
    inside = window(n, ceil(0.15 * n):n - ceil(0.15 * n), ceil(0.15 * n));
    shrink = @(f) projwarp(single(100 + 50 * cos(2 * pi * f * Y)), P, [n n], 'Antialias', true);
    check_band(shrink, at, inside, 0.5 / s, 0.5 / s, sprintf('turned by %g', s));
  end

  n = 256;
  W = 4 * n + 64;
  H = n + 32;
  P = [W / 2 - n / 2, 16; W / 2 + n / 2, 16; W / 2 - 2 * n, 16 + n; W / 2 + 2 * n, 16 + n];
  [X, Y] = meshgrid(0:W - 1, 0:H - 1);
  [xo, yo] = meshgrid((0:n - 1) + 0.5, (0:n - 1) + 0.5);
  % The frame's map: x shrinks by 1 / w, y by 1 / (4 w^2), w = 1 - 0.75 y / n.
  w = @(row) 1 - 0.75 * (row - 0.5) / n;
  at = {W / 2 + (xo - n / 2) ./ w(yo + 0.5) - 0.5, 16 + 0.25 * yo ./ w(yo + 0.5) - 0.5};
  gratings = {X, Y};
  shrinks = {@(row) 1 ./ w(row), @(row) 0.25 ./ w(row) .^ 2};
  % Rows 150..170 shrink 1.8 to 2.1 along x and less than 1 along y.
  for rows_of = {150:170, 205:225, 240:256}
    r = rows_of{1};
    inside = window(n, r, 48);
    for axis = 1:2
      s = shrinks{axis}(r);
      shrink = @(f) projwarp(single(100 + 50 * cos(2 * pi * f * gratings{axis})), P, [n n], ...
                             'Antialias', true, 'Boundary', 'symmetric');
      check_band(shrink, at{axis}, inside, 0.5 / max(s), 0.5 / min(s), ...
                 sprintf('keystone rows %d..%d along %d', r(1), r(end), axis));
    end
  end

  I = single(test_image(40, 30));
  P = [3 2; 28 12; -4 35];
  J = projwarp(cat(3, I, 2 * I), P, [12 9], 'Antialias', true, 'Threads', 3);
  expect_equal(J(:, :, 1), projwarp(I, P, [12 9], 'Antialias', true), 'page 1, 3 threads');
  expect_equal(J(:, :, 2), projwarp(2 * I, P, [12 9], 'Antialias', true), 'page 2, 3 threads');
  keeps = [10 5; 25 8; 7 30; 24 33];
  expect_equal(projwarp(I, keeps, [40 40], 'Antialias', true, 'Method', 'keys'), ...
               projwarp(I, keeps, [40 40], 'Method', 'keys'), 'a keystone that enlarges');
end

% The result's rows r, less `margin` columns at either side.
function inside = window(n, r, margin)
  inside = false(n);
  inside(r, margin + 1:n - margin) = true;
end

% At 0.4 times pass_nyquist kept >= 0.97 (fitted against the grating's phase
% at each pixel's input position `at`); from 1.6 times stop_nyquist to 0.5
% <= 0.01 left, whatever frequency it folded to. A window that shrinks too
% little to have a stopband below 0.5 is held to its passband alone.
function check_band(shrink, at, inside, pass_nyquist, stop_nyquist, what)
  f = 0.4 * pass_nyquist;
  v = double(shrink(f))(inside);
  phase = 2 * pi * f * at(inside);
  c = [ones(size(v)) cos(phase) sin(phase)] \ v;
  kept = hypot(c(2), c(3)) / 50;
  assert(kept >= 0.97, '%s: amplitude %.4f at 0.4 Nyquist', what, kept);
  if 1.6 * stop_nyquist >= 0.5
    return;
  end
  for f = linspace(1.6 * stop_nyquist, 0.5, 12)
    J = shrink(f);
    left = max(abs(double(J(inside)) - 100)) / 50;
    assert(left <= 0.01, '%s: %.4f left at f = %.4f', what, left, f);
  end
end
