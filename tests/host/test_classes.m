function test_classes()
  % Images and scalars of the everyday classes are converted to single while
  % copied: the result equals the call on single data, and is always single.
  base = test_image(6, 9);
  images = {
    uint8(base), double(base), base > 40, int16(base - 60), uint16(base * 300), ...
    int8(base - 50), uint32(base), int64(base - 30), double(base) + 0.25
  };
  for k = 1:numel(images)
    image = images{k};
    what = class(image);
    expect_equal(tiltwarp(image, 1.5), tiltwarp(single(image), single(1.5)), ['tiltwarp ' what]);
    expect_equal(spinwarp(image, 30), spinwarp(single(image), single(30)), ['spinwarp ' what]);
    expect_equal(projwarp(image, [1 0.5; 8 2; 0 5.5], [7 5], 'Order', 5), ...
                 projwarp(single(image), [1 0.5; 8 2; 0 5.5], [7 5], 'Order', 5), ['projwarp ' what]);
  end

  % A double that is not exactly a single is read as its nearest single.
  image = test_image(7, 4);
  expect_equal(tiltwarp(image, 0.3), tiltwarp(image, single(0.3)), 'double tilt 0.3');
  expect_equal(spinwarp(image, 33.3), spinwarp(image, single(33.3)), 'double angle 33.3');
  scalars = {int8(90), uint8(90), int32(90), true, 90};
  for k = 1:numel(scalars)
    value = scalars{k};
    what = ['scalar of class ' class(value)];
    expect_equal(spinwarp(image, value), spinwarp(image, single(double(value))), what);
    expect_equal(tiltwarp(image, value), tiltwarp(image, single(double(value))), what);
  end

  % projwarp's points, size and option values of any real class: the points
  % go through double to single, so double points that are not singles are
  % read as their nearest singles.
  P = [0.3 0.1; 4.2 0.6; -0.2 7.1];
  expected = projwarp(image, single(P), [5 3], 'Method', 'keys', 'KeysA', single(-0.6), ...
                      'Background', single(9));
  expect_equal(projwarp(image, P, [5 3], 'Method', 'keys', 'KeysA', -0.6, 'Background', 9), ...
               expected, 'projwarp double points and values');
  integral = projwarp(image, single([0 0; 4 0; 0 7]), [7 4], 'Method', 'linear');
  for name = {'int8', 'uint8', 'int16', 'uint32', 'int64', 'double'}
    what = ['projwarp points and size of class ' name{1}];
    expect_equal(projwarp(image, cast([0 0; 4 0; 0 7], name{1}), cast([7 4], name{1}), ...
                          'Method', 'linear', 'Background', cast(0, name{1})), integral, what);
  end
  expect_equal(projwarp(image, [0 0; 4 0; 0 7], [7 4], 'Method', 'spline', 'Order', int8(7)), ...
               projwarp(image, [0 0; 4 0; 0 7], [7 4], 'Order', 7), 'projwarp Order int8');
end
