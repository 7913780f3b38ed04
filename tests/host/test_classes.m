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
end
