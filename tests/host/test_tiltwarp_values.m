function test_tiltwarp_values()
  % Sizes, class and values of tiltwarp on non-square images, against the
  % core run on the same pixels.
  cases = {
    % rows  columns  tilt          rows out
      8,    5,       2,            4
      4,    6,       0.5,          8
      3,    7,       3,            1      % 3 * (1/3) rounds to exactly 1
      9,    4,       single(0.3),  30     % product, not the quotient 9 / t = 29
      5,    3,       6,            0      % tilt beyond the rows: empty
      7,    5,       1,            7
      6,    11,      1.75,         3
      0,    4,       1,            0      % no rows
      6,    0,       2,            3      % no columns
  };
  for k = 1:rows(cases)
    [m, n, tilt, expected_rows] = cases{k, :};
    image = test_image(m, n);
    what = sprintf('tiltwarp of %d x %d by %g', m, n, tilt);
    result = tiltwarp(image, tilt);
    assert(isreal(result), '%s: not real', what);
    expect_equal(result, core_result('tilt', image, tilt), what);
    assert(isequal(size(result), [expected_rows n]), '%s: size %s', what, mat2str(size(result)));
  end

  % t = 2 on 8 x 5 samples the centres of rows 1, 3, 5, 7 (1-based). Away
  % from the border, where the background 0 enters the spline sum, the
  % values are the input's up to rounding.
  image = test_image(8, 5);
  result = tiltwarp(image, 2);
  interior = result(2:4, 2:4);
  sampled = image([3 5 7], 2:4);
  assert(max(abs(interior(:) - sampled(:))) <= 1e-4 * max(abs(sampled(:))), ...
         'tilt 2 does not sample rows 3, 5, 7');

  % t = 1 keeps the image inside its border.
  image = test_image(9, 12);
  result = tiltwarp(image, 1);
  inner = result(2:end-1, 2:end-1) - image(2:end-1, 2:end-1);
  assert(max(abs(inner(:))) <= 1e-4 * max(image(:)), 'tilt 1 changes the interior');
end
