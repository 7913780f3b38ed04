function test_spinwarp_values()
  % Sizes, orientation and values of spinwarp on non-square images, in the
  % host's own terms (counterclockwise like imrotate, so 90 degrees is
  % rot90), and against the core run on the same pixels.
  image = test_image(5, 8);   % 5 rows, 8 columns, no zero values
  expect_equal(spinwarp(image, 0), image, 'angle 0');
  expect_equal(spinwarp(image, 90), rot90(image), 'angle 90');
  expect_equal(spinwarp(image, -90), rot90(image, -1), 'angle -90');
  expect_equal(spinwarp(image, 180), rot90(image, 2), 'angle 180');

  % The rounded cosine and sine are not snapped: a background line appears.
  turned = spinwarp(image, 270);
  assert(isequal(size(turned), [9 5]), 'angle 270: size %s', mat2str(size(turned)));
  assert(all(turned(1, :) == 128), 'angle 270: first row is not background');
  expect_equal(turned(2:end, :), rot90(image, -1), 'angle 270');
  turned = spinwarp(image, 360);
  assert(isequal(size(turned), [5 9]) && all(turned(:, 1) == 128), 'angle 360');
  expect_equal(turned(:, 2:end), image, 'angle 360');
  turned = spinwarp(image, -360);
  assert(isequal(size(turned), [6 8]) && all(turned(1, :) == 128), 'angle -360');
  expect_equal(turned(2:end, :), image, 'angle -360');
  row = test_image(1, 6);
  turned = spinwarp(row, 180);
  assert(isequal(size(turned), [2 6]) && all(turned(1, :) == 128), 'one row by 180');
  expect_equal(turned(2, :), fliplr(row), 'one row by 180');

  square = test_image(5, 5);
  turned = spinwarp(square, 45);
  assert(isequal(size(turned), [6 6]) && turned(1) == 128, '45 degrees on 5 x 5');
  expect_equal(spinwarp(zeros(0, 0, 'single'), 0), 128 * ones(2, 2, 'single'), '0 x 0');
  expect_equal(spinwarp(single(7.5), 33), single(7.5), '1 x 1');

  cases = {
    % rows  columns  angle
      5,    8,       30
      7,    3,       -17.5
      4,    9,       135
      1,    6,       60
      6,    1,       200
      0,    3,       10
  };
  for k = 1:rows(cases)
    [m, n, angle] = cases{k, :};
    image = test_image(m, n);
    what = sprintf('spinwarp of %d x %d by %g', m, n, angle);
    result = spinwarp(image, angle);
    assert(isreal(result), '%s: not real', what);
    expect_equal(result, core_result('spin', image, angle), what);
  end
end
