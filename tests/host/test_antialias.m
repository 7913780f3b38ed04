function test_antialias()
  % 'Antialias' through the host. A grating 100 + 50 cos(2 pi f y) shrunk by
  % 2, 3, 4 and 7.5 keeps >= 0.97 of its amplitude at 0.4 times the new
  % Nyquist frequency and leaves <= 0.01 from 1.6 times it to the input's,
  % through tiltwarp and through axis-aligned projwarp frames along either
  % axis; frames that shrink nothing give the bits of no antialiasing; pages
  % go on their own; a mode continues the image (turned and projective
  % frames: test_antialias_general).
  % Linear interpolation loses passband of its own (cos(pi f) between
  % samples) with or without the filter, so it is held to the stopband only.
  y = (0:511)';
  for s = [2 3 4 7.5]
    nyquist = 0.5 / s;
    n = floor(512 / s);
    shrinks = {
      'tilt',        @(I) tiltwarp(I, s, 'Antialias', true),                                       false, true
      'projwarp y',  @(I) projwarp(I, [0 0; 16 0; 0 512], [n 16], 'Antialias', true),              false, true
      'projwarp x',  @(I) projwarp(I, [0 0; 512 0; 0 16], [16 n], 'Antialias', 1, 'Order', 5),   true,  true
      'linear x',    @(I) projwarp(I, [0 0; 512 0; 0 16], [16 n], 'Antialias', 1, 'Method', 'linear'), true, false
      'nearest y',   @(I) projwarp(I, [0 0; 16 0; 0 512], [n 16], 'Antialias', 1, 'Method', 'nearest'), false, true
    };
    for k = 1:rows(shrinks)
      [what, shrink, across, passband] = shrinks{k, :};
      f = 0.4 * nyquist;
      kept = amplitude(shrink(grating(f, y, across)), f * 512 / n, across);
      assert(! passband || kept >= 0.97, '%s by %g: amplitude %.4f at 0.4 Nyquist', what, s, kept);
      for f = linspace(1.6 * nyquist, 0.5, 40)
        left = deviation(shrink(grating(f, y, across)), across);
        assert(left <= 0.01, '%s by %g: %.4f left at f = %.4f', what, s, left, f);
      end
    end
  end

  I = single(test_image(30, 20));
  same = {
    'tilt 0.5',  @(a) tiltwarp(I, 0.5, 'Antialias', a)
    'tilt 1',    @(a) tiltwarp(I, 1, 'Antialias', a)
    'enlarge',   @(a) projwarp(I, [0 0; 20 0; 0 30], [45 40], 'Antialias', a, 'Boundary', 'symmetric')
    'mirrored',  @(a) projwarp(I, [20 0; 0 0; 20 30], [30 20], 'Antialias', a, 'Method', 'keys')
  };
  for k = 1:rows(same)
    expect_equal(same{k, 2}(true), same{k, 2}(false), [same{k, 1} ': antialiasing changes nothing']);
  end
  expect_equal(tiltwarp(I, 2, 'Antialias', false), tiltwarp(I, 2), 'off is the default');
  assert(! isequal(tiltwarp(I, 2, 'Antialias', true), tiltwarp(I, 2)), 'on changes a shrink');

  P = single(rand(24, 10, 3));
  J = tiltwarp(P, 3, 'antialias', true);
  for p = 1:3
    expect_equal(J(:, :, p), tiltwarp(P(:, :, p), 3, 'Antialias', true), sprintf('page %d', p));
  end

  flat = projwarp(100 * ones(40, 30, 'single'), [0 0; 30 0; 0 40], [10 6], 'Antialias', true, ...
                  'Boundary', 'replicate');
  assert(max(abs(flat(:) - 100)) < 1e-3, 'replicate keeps a flat image flat to its edges');

  % A frame that turns shrinks through the footprint grid; one so steep that
  % the grid cannot be made is refused where the image is read (under a
  % mode, everywhere), and takes no grid where only background is.
  steep = [0 0; 1e5 1e4; -1e4 1e5];
  expect_error(@() projwarp(I, steep, [10 10], 'Antialias', true, 'Boundary', 'symmetric'), ...
               'projwarp:tooLarge', 'shrink beyond the grid', 'footprint grid');
  expect_equal(projwarp(I, steep, [10 10], 'Antialias', true), projwarp(I, steep, [10 10]), ...
               'the image lands between pixel centres');
  % An output frame whose horizon crosses the result: the pixels beyond it
  % read no image, and need no grid.
  keystone = [45 10; 55 10; 0 90; 100 90];
  J = projwarp(I, keystone, [100 100], 'Frame', 'output', 'Antialias', true);
  assert(all(isfinite(J(:))), 'a horizon inside the result');
  % Nothing is sampled: an empty image or result takes no grid to make.
  expect_equal(size(projwarp(zeros(0, 5, 'single'), [0 0; 20 5; 0 30], [3 4], 'Antialias', true)), [3 4], 'empty image');
  expect_equal(size(projwarp(I, [0 0; 20 5; 0 30], [0 4], 'Antialias', true)), [0 4], 'empty result');
end

% 512 samples of the grating along y (down the rows), or along x when across.
function I = grating(f, y, across)
  I = single(repmat(100 + 50 * cos(2 * pi * f * y), 1, 16));
  if across
    I = I.';
  end
end

% The middle line of the result, away from the rows and columns the edges reach.
function v = middle_line(J, across)
  if across
    J = J.';
  end
  n = rows(J);
  m = max(3, ceil(0.15 * n));
  v = double(J(m:n - m, 8));
end

% The amplitude at g cycles per result sample, fitted, over the input's 50.
function a = amplitude(J, g, across)
  v = middle_line(J, across);
  t = (0:numel(v) - 1)';
  c = [ones(size(t)) cos(2 * pi * g * t) sin(2 * pi * g * t)] \ v;
  a = hypot(c(2), c(3)) / 50;
end

% Whatever is left of the grating, whatever frequency it folded to.
function a = deviation(J, across)
  a = max(abs(middle_line(J, across) - 100)) / 50;
end
