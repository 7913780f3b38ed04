function test_output_class()
  % 'OutputClass', 'same': the result in the image's class, equal to the
  % host's own conversion of the single result (integers rounded, halves
  % away from zero, and saturated; double exact; logical true from 0.5),
  % for every class, each module, pages made in several bands, N-D images
  % and empty ones. 'single' and the default give the single result.
  % 1100 x 400: a band of 1 MiB holds 237 of its columns (1104 floats
  % apart), so every result here is made in two bands or more.
  base = test_image(1100, 400);
  P = [2 -3; 390 20; -10 1080];
  calls = {
    'tiltwarp', @(I, varargin) tiltwarp(I, 0.8, varargin{:})
    'spinwarp', @(I, varargin) spinwarp(I, 20, 'Background', 300, varargin{:})   % 300: saturates
    'spinwarp crop', @(I, varargin) spinwarp(I, -33, 'crop', 'Background', -2.5, varargin{:})
    'projwarp keys', @(I, varargin) projwarp(I, P, [1200 500], 'Method', 'keys', 'KeysA', -1, ...
                                             'Background', 2.5, varargin{:})
    'projwarp spline 7', @(I, varargin) projwarp(I, P, [1200 500], 'Order', 7, varargin{:})
    'projwarp nearest', @(I, varargin) projwarp(I, P, [1200 500], 'Method', 'nearest', ...
                                                'Background', -0.5, varargin{:})
  };
  classes = {'uint8', 'int8', 'uint16', 'int16', 'uint32', 'int32', 'uint64', 'int64', ...
             'double', 'logical', 'single'};
  for k = 1:numel(classes)
    name = classes{k};
    if strcmp(name, 'logical')
      image = base > 100;
    else
      image = cast(double(base) * 1.7 - 60, name);   % negative where the class has them
    end
    for c = 1:rows(calls)
      call = calls{c, 2};
      what = sprintf('%s of %s', calls{c, 1}, name);
      single_result = call(image);
      if strcmp(name, 'logical')
        expected = single_result >= 0.5;
      else
        expected = cast(single_result, name);
      end
      expect_equal(call(image, 'OutputClass', 'same'), expected, what);
      expect_equal(call(image, 'OutputClass', 'single'), single_result, [what ', single']);
    end
  end

  % Every boundary mode, on a turned frame (the vector scan) and an
  % axis-aligned one past the edges (the separable scan), band by band.
  image = uint8(base);
  for mode = {'fill', 'replicate', 'symmetric', 'mirror', 'circular'}
    for frame = {P, [-20 -30; 420 -30; -20 1130]}
      for method = {{'Method', 'linear'}, {'Order', 5}}
        call = @(varargin) projwarp(image, frame{1}, [1200 500], 'Boundary', mode{1}, ...
                                    method{1}{:}, varargin{:});
        expect_equal(call('OutputClass', 'same'), uint8(call()), ['projwarp boundary ' mode{1}]);
      end
    end
  end

  % A uint8 RGB picture comes back as one, each page its own.
  rgb = uint8(cat(3, base, 255 - base, bitand(base, 127)));
  turned = spinwarp(rgb, 30, 'OutputClass', 'same');
  expect_equal(turned, uint8(spinwarp(rgb, 30)), 'spinwarp RGB');
  expect_equal(turned(:, :, 2), spinwarp(rgb(:, :, 2), 30, 'Output', 'same'), 'spinwarp RGB page 2');
  expect_equal(tiltwarp(rgb, 2, 'OutputClass', 'same'), uint8(tiltwarp(rgb, 2)), 'tiltwarp RGB');
  four = uint16(reshape(1:2 * 5 * 3 * 2, 2, 5, 3, 2) * 1000);
  expect_equal(projwarp(four, [0 0; 5 0; 0 2], [4 9], 'OutputClass', 'same'), ...
               uint16(projwarp(four, [0 0; 5 0; 0 2], [4 9])), 'projwarp 4-D uint16');

  % Empty images and results keep the class; an empty image's warp is
  % background in it.
  expect_equal(tiltwarp(zeros(0, 5, 'uint8'), 1, 'OutputClass', 'same'), zeros(0, 5, 'uint8'), ...
               'tiltwarp of 0 x 5');
  expect_equal(tiltwarp(zeros(3, 5, 'int16'), 4, 'OutputClass', 'same'), zeros(0, 5, 'int16'), ...
               'tiltwarp to no rows');
  expect_equal(projwarp(zeros(0, 0, 'uint8'), [0 0; 1 0; 0 1], [3 4], 'Background', 7.5, ...
                        'OutputClass', 'same'), repmat(uint8(8), 3, 4), 'projwarp of an empty image');
  expect_equal(spinwarp(false(0, 3), 10, 'OutputClass', 'same'), ...
               spinwarp(false(0, 3), 10) >= 0.5, 'spinwarp of an empty logical image');

  % Names and values as the other options: any case, unambiguous prefixes,
  % the last one counting.
  image = uint8(base);
  expect_equal(tiltwarp(image, 1.3, 'outputclass', 'SAME', 'OutputClass', 'single'), ...
               tiltwarp(image, 1.3), 'tiltwarp, the last one counting');
  expect_equal(tiltwarp(image, 1.3, 'o', 'sa'), uint8(tiltwarp(image, 1.3)), 'tiltwarp prefixes');
  bad = {
    'tiltwarp:badOption', @() tiltwarp(image, 2, 'OutputClass')
    'tiltwarp:badOption', @() tiltwarp(image, 2, 'OutputClass', 's')       % single or same
    'tiltwarp:badOption', @() tiltwarp(image, 2, 'OutputClass', 'uint8')
    'tiltwarp:badOption', @() tiltwarp(image, 2, 'OutputClass', 1)
    'tiltwarp:badOption', @() tiltwarp(image, 2, 'crop')
    'tiltwarp:badOption', @() tiltwarp(image, 2, '')
    'spinwarp:badOption', @() spinwarp(image, 2, 'OutputClass', 'double')
    'spinwarp:badOption', @() spinwarp(image, 2, 'OutputClass')
    'projwarp:badOption', @() projwarp(image, P, [3 3], 'OutputClass', {'same'})
    'projwarp:badOption', @() projwarp(image, P, [3 3], 'O', 5)           % Order or OutputClass
  };
  for k = 1:rows(bad)
    expect_error(bad{k, 2}, bad{k, 1}, func2str(bad{k, 2}));
  end
end
