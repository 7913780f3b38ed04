function test_spinwarp_options()
  % spinwarp's options through the host: 'crop' and 'Background' give the
  % core's bits with its keep-size mode and background, for several angles,
  % classes and sizes; the pages of an N-D array each on their own; options
  % in any order and case, the last of each kind winning.
  base = test_image(6, 9);
  cases = {
    % image             angle   options                              canvas   background
      base,             30,     {'crop'},                            'crop',  128
      base,             -17.5,  {'crop'},                            'crop',  128
      base,             90,     {'crop'},                            'crop',  128
      base,             180,    {'crop'},                            'crop',  128
      base.',           200,    {'CROP'},                            'crop',  128
      test_image(7, 7), 45,     {'Cr'},                              'crop',  128
      test_image(1, 6), 60,     {'crop'},                            'crop',  128
      test_image(5, 1), 135,    {'crop'},                            'crop',  128
      base,             30,     {'Background', 0},                   'loose', 0
      base,             -45,    {'background', -7.25},               'loose', -7.25
      base,             270,    {'b', 1e30},                         'loose', 1e30
      base,             33,     {'crop', 'Background', 255},         'crop',  255
      base,             33,     {'Back', 255, 'c'},                  'crop',  255
      base,             12,     {'crop', 'loose', 'Background', 3},  'loose', 3
      base,             12,     {'Background', 1, 'Background', 2},  'loose', 2
      uint8(base),      75,     {'crop', 'Background', uint8(200)},  'crop',  200
      int16(base - 60), 75,     {'Background', int16(-100), 'crop'}, 'crop',  -100
      double(base),     -120,   {'crop', 'Background', 0.1},         'crop',  0.1
      base > 40,        20,     {'Background', true},                'loose', 1
      uint16(base),     20,     {'loose'},                           'loose', 128
  };
  for k = 1:rows(cases)
    [image, angle, options, canvas, background] = cases{k, :};
    what = sprintf('case %d: %s %d x %d by %g with %s', k, class(image), rows(image), ...
                   columns(image), angle, strjoin(cellfun(@num2str, options, ...
                   'UniformOutput', false), ', '));
    result = spinwarp(image, angle, options{:});
    expect_equal(result, core_result('spin', single(image), angle, canvas, background), what);
    if strcmp(canvas, 'crop')
      assert(isequal(size(result), size(image)), '%s: size %s', what, mat2str(size(result)));
    end
  end

  % The two-input call is the 'loose' canvas on grey 128.
  expect_equal(spinwarp(base, 30, 'loose', 'Background', 128), spinwarp(base, 30), 'defaults');
  expect_equal(spinwarp(base, 0, 'crop'), base, 'crop by 0');

  % Pages of an N-D array, each through the core with the options.
  stack = cat(4, cat(3, base, 200 - base), cat(3, fliplr(base), base * 2));
  for options = {{'crop'}, {'Background', -1}, {'crop', 'Background', 50}}
    options = options{1};
    turned = spinwarp(stack, 40, options{:});
    canvas = 'loose';
    background = 128;
    if any(strcmp(options, 'crop'))
      canvas = 'crop';
      assert(isequal(size(turned), size(stack)), 'crop of 4-D: size %s', mat2str(size(turned)));
    end
    if any(strcmp(options, 'Background'))
      background = options{end};
    end
    for page = 1:4
      expect_equal(turned(:, :, page), core_result('spin', stack(:, :, page), 40, canvas, ...
                   background), sprintf('4-D page %d with %s', page, canvas));
    end
  end

  % Empty images keep their size with 'crop': an empty result, no canvas.
  empties = {zeros(0, 0), zeros(0, 5, 'uint8'), zeros(4, 0, 'single'), zeros(3, 4, 0)};
  for k = 1:numel(empties)
    image = empties{k};
    expect_equal(spinwarp(image, 30, 'crop'), zeros(size(image), 'single'), ...
                 sprintf('empty %s with crop', mat2str(size(image))));
    expect_equal(spinwarp(image, 30, 'crop', 'Background', 5), zeros(size(image), 'single'), ...
                 sprintf('empty %s with crop and background', mat2str(size(image))));
  end
  expect_equal(spinwarp(zeros(0, 0), 0, 'Background', -2), -2 * ones(2, 2, 'single'), ...
               'empty, loose, background -2');
end
