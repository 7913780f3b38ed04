function test_projwarp_values()
  % projwarp against the projective resampler run on the same pixels, for
  % every method and order, both frame modes, affine and projective frames,
  % on a non-square image into a result of another non-square size; then
  % the tilt's frame, which must reproduce tiltwarp.
  image = test_image(7, 11);
  outsize = [9 6];
  frames = {
    % frame     points [x y], one a row                   what
    'sampling', [1.5 0.25; 10.2 2.1; -0.4 6.3],           'affine turn and shear'
    'sampling', [-0.8 0.3; 11.7 -0.6; 1.2 6.8; 9.1 7.9],  'projective'
    'sampling', [-2 -1; 12 -1; -2 8],                     'axis-aligned scale'
    'output',   [0.3 0.7; 5.9 1.4; -0.2 8.6],             'affine turn and shear'
    'output',   [0.5 0.2; 5.6 0.9; 0.1 8.8; 6.2 8.1],     'projective'
    'output',   [0.5 0.2; 3 0.4; 0.3 3; 2 2.2],           'projective, horizon across the result'
    'output',   [0.5 0.5; 5 0.5; 0.5 8],                  'axis-aligned scale'
  };
  methods = {
    % order  keys_a  options
      0,     -0.5,   {'Method', 'nearest'}
      1,     -0.5,   {'Method', 'linear'}
     -3,     -0.5,   {'Method', 'keys'}
     -3,     -0.75,  {'Method', 'keys', 'KeysA', -0.75}
      3,     -0.5,   {}
      5,     -0.5,   {'Order', 5}
      7,     -0.5,   {'Method', 'spline', 'Order', 7}
      9,     -0.5,   {'Order', 9}
     11,     -0.5,   {'Order', 11}
  };
  background = 2.5;   % not 0, so that a tap taken outside shows
  for f = 1:rows(frames)
    [frame, points, frame_what] = frames{f, :};
    for m = 1:rows(methods)
      [order, keys_a, options] = methods{m, :};
      what = sprintf('projwarp %s frame, %s, order %d, a = %g', frame, frame_what, order, keys_a);
      result = projwarp(image, points, outsize, 'Frame', frame, 'Background', background, ...
                        options{:});
      expected = core_projective_result(image, points, outsize, order, keys_a, background, frame);
      expect_equal(result, expected, what);
      % Every frame reaches beyond the image, where the background is taken.
      assert(order != 0 || (any(result(:) != background) && any(result(:) == background)), ...
             '%s: the frame should reach both the image and the background', what);
    end
  end

  % The tilt's call: order 3, background 0, output frame, the input's
  % corners on the result's, rows fix(rows * (1 / t)) in single.
  tilts = {
    % rows  columns  tilt
      8,    5,       2
      4,    6,       0.5
      9,    4,       single(0.3)
      6,    11,      1.75
      7,    5,       1
  };
  for k = 1:rows(tilts)
    [m, n, tilt] = tilts{k, :};
    for image = {test_image(m, n), uint8(cat(3, test_image(m, n), 2 * test_image(m, n)))}
      rows_out = fix(single(m) * (single(1) / single(tilt)));
      tilted = projwarp(image{1}, [0 0; n 0; 0 rows_out], [rows_out n], 'Frame', 'output');
      expect_equal(tilted, tiltwarp(image{1}, tilt), ...
                   sprintf('projwarp as tiltwarp of %s %d x %d by %g', class(image{1}), m, n, tilt));
    end
  end
end
