function test_side_limits()
  % Positions are single precision, so each module resamples sides only up
  % to the longest whose pixels its positions address one by one: 2^23 for
  % tiltwarp and projwarp (pixel centres k + 0.5), 2^24 + 1 for spinwarp
  % (pixels at whole coordinates 0 to 2^24). At the limit the far pixels
  % come out right; one pixel more is refused, with the limit named, before
  % any result is made. One-row and one-column images reach the limits at
  % the least cost.
  tilt_limit = 2^23;
  spin_limit = 2^24 + 1;

  % At the limit. tiltwarp's far end equals that of its last 64 pixels
  % alone (the prefilter forgets the rest to rounding); before the limit
  % was kept, column 2^23 + 1 of 3 x 12e6 came out wrong by up to 250.
  row = single(mod(0:tilt_limit - 1, 251));
  for image = {row, row'}
    long = tiltwarp(image{1}, 1);
    assert(isequal(size(long), size(image{1})), 'tiltwarp at 2^23: size %s', mat2str(size(long)));
    tail = tiltwarp(image{1}(end - 63:end), 1);
    far = abs(long(end - 7:end) - tail(end - 7:end));
    assert(max(far(:)) <= 1e-3, 'tiltwarp at 2^23: far end off by %g', max(far(:)));
  end
  % The identity through linear and nearest gives the image back.
  for method = {'linear', 'nearest'}
    result = projwarp(row, [0 0; tilt_limit 0; 0 1], [1 tilt_limit], 'Method', method{1});
    assert(isequal(result, row), 'projwarp %s identity at 2^23 differs', method{1});
  end
  row = single(mod(0:spin_limit - 1, 251));
  assert(isequal(spinwarp(row, 0), row), 'spinwarp by 0 at 2^24 + 1 differs');
  assert(isequal(spinwarp(row', 0), row'), 'spinwarp by 0 of a column at 2^24 + 1 differs');
  clear row;

  % One pixel beyond: refused, the message naming the limit.
  past = {
    'tiltwarp:tooLarge', '8388608',  @() tiltwarp(zeros(1, tilt_limit + 1, 'single'), 1)
    'tiltwarp:tooLarge', '8388608',  @() tiltwarp(zeros(tilt_limit + 1, 1, 'uint8'), 2)
    'projwarp:tooLarge', '8388608',  @() projwarp(zeros(1, tilt_limit + 1, 'single'), ...
                                               [0 0; 1 0; 0 1], [1 1], 'Method', 'nearest')
    'projwarp:tooLarge', '8388608',  @() projwarp(zeros(tilt_limit + 1, 1, 'single'), ...
                                               [0 0; 1 0; 0 1], [1 1], 'Frame', 'output')
    'spinwarp:tooLarge', '16777217', @() spinwarp(zeros(1, spin_limit + 1, 'single'), 0)
    'spinwarp:tooLarge', '16777217', @() spinwarp(zeros(spin_limit + 1, 1, 'single'), 30, 'crop')
    % The canvas is measured from the turned corners, rounded as well.
    'spinwarp:tooLarge', '16777217', @() spinwarp(zeros(0, spin_limit + 1, 'single'), 0)
    % A canvas beyond 2^31 - 1 pixels is named as such, not as the image.
    'spinwarp:tooLarge', 'canvas',   @() spinwarp(zeros(2^31 - 1, 0), 45)
  };
  for k = 1:rows(past)
    [identifier, named, call] = past{k, :};
    try
      call();
      error('%s: no error, expected %s', func2str(call), identifier);
    catch failure
      assert(strcmp(failure.identifier, identifier) && ! isempty(strfind(failure.message, named)), ...
             '%s: %s "%s", expected %s naming %s', func2str(call), failure.identifier, ...
             failure.message, identifier, named);
    end
  end

  % Counts stay whole numbers: the result keeps the image's columns where
  % no float holds them (nothing is resampled, so no limit applies), and
  % only the image's sides are limited, not the result's.
  sizes = {
    @() tiltwarp(zeros(0, 2147483583, 'single'), 0.5), [0 2147483583]
    @() tiltwarp(zeros(0, 16777219, 'single'), 1),     [0 16777219]
    @() tiltwarp(zeros(3, 0, 'single'), 1e-7),         [fix(single(3) * (1 / single(1e-7))) 0]
    @() projwarp(single(magic(4)), [0 0; 4 0; 0 4], [1 16777219], 'Method', 'nearest'), [1 16777219]
    @() spinwarp(zeros(0, spin_limit, 'single'), 0),   [2 spin_limit]
    @() spinwarp(zeros(0, 2^31 - 1, 'single'), 0, 'crop'), [0 2^31 - 1]
  };
  for k = 1:rows(sizes)
    [call, shape] = sizes{k, :};
    result = call();
    assert(isequal(size(result), shape), '%s: size %s, expected %s', func2str(call), ...
           mat2str(size(result)), mat2str(shape));
  end
end
