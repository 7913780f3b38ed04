function test_address_limit()
  % Run with 2 GB of address space (see CMakeLists.txt). Sides at 2^31 - 1
  % and arrays with no elements are answered from the size rules alone: at
  % once, and without memory of the image's size, so a call that resampled
  % a page of 20000 x 20000 (1.6 GB) would fail here.
  refused = {
    'tiltwarp:tooLarge', @() tiltwarp(zeros(2^31 - 1, 0, 'single'), 1)
    'tiltwarp:tooLarge', @() tiltwarp(zeros(2147483616, 0, 'single'), 1)
    'spinwarp:tooLarge', @() spinwarp(zeros(2147483617, 0, 'single'), 0)
    'spinwarp:tooLarge', @() spinwarp(zeros(2^31 - 1, 0, 'uint8'), 90)
    % Columns at the limit (the 1-row shape without its 8 GB of pixels).
    'spinwarp:tooLarge', @() spinwarp(zeros(0, 2147483617, 'single'), 0)
    % A result beyond 2^31 - 1 elements, by its sides or by its pages.
    'projwarp:tooLarge', @() projwarp(zeros(2^31 - 1, 0, 'single'), [0 0; 1 0; 0 1], [2^31 - 1 2])
    'projwarp:tooLarge', @() projwarp(zeros(0, 1, 2^31 - 1, 'uint8'), [0 0; 1 0; 0 1], [1 2])
    'projwarp:tooLarge', @() projwarp(zeros(0, 2^31, 'single'), [0 0; 1 0; 0 1], [1 1])
  };
  for k = 1:rows(refused)
    [identifier, call] = refused{k, :};
    expect_error(call, identifier, func2str(call));
  end

  % No pages: the result has the page shape of the size rule and no elements.
  empty = {
    @() tiltwarp(zeros(20000, 20000, 0, 'single'), 1),   [20000 20000 0]
    @() tiltwarp(zeros(20000, 20000, 0, 'single'), 0.5), [40000 20000 0]
    @() tiltwarp(zeros(20000, 20000, 0, 'int16'), 2),    [10000 20000 0]
    @() tiltwarp(zeros(20000, 20000, 2, 0, 'single'), 4), [5000 20000 2 0]
    @() projwarp(zeros(20000, 20000, 0, 'single'), [0 0; 1 0; 0 1], [30000 20000]), [30000 20000 0]
    @() projwarp(zeros(2^31 - 1, 0, 3, 'int8'), [0 0; 1 0; 0 1], [20000 0]), [20000 0 3]
    @() projwarp(zeros(20000, 20000, 'single'), [0 0; 1 0; 0 1], [0 20000]), [0 20000]
    % Columns at the limit are kept as they are, not through a float.
    @() tiltwarp(zeros(0, 2147483617, 'single'), 1), [0 2147483617]
  };
  for k = 1:rows(empty)
    [call, shape] = empty{k, :};
    result = call();
    assert(isa(result, 'single') && isequal(size(result), shape), '%s: %s %s', ...
           func2str(call), class(result), mat2str(size(result)));
  end
  % A turned square's canvas spans its diagonal, 20000 * sqrt(2).
  for image = {zeros(20000, 20000, 0, 'single'), zeros(20000, 20000, 0, 'uint8')}
    result = spinwarp(image{1}, 45);
    assert(isa(result, 'single') && size(result, 3) == 0 ...
           && all(abs(size(result)(1:2) - 20000 * sqrt(2)) <= 2), ...
           'spinwarp of no pages by 45: %s %s', class(result), mat2str(size(result)));
  end
  % A failure once the result exists: the single page a uint8 image is read
  % through (1.6 GB) does not fit. The result is dropped, none is returned,
  % and the host goes on with ordinary calls.
  expect_error(@() tiltwarp(zeros(20000, 20000, 'uint8'), 1000), 'tiltwarp:outOfMemory', ...
               'a 20000 x 20000 uint8 page');
  expect_error(@() projwarp(zeros(20000, 20000, 'uint8'), [0 0; 1 0; 0 1], [1 1]), ...
               'projwarp:outOfMemory', 'a 20000 x 20000 uint8 page, by projwarp');
  assert(isequal(size(projwarp(test_image(4, 6), [0 0; 6 0; 0 4], [3 5])), [3 5]), ...
         'projwarp afterwards');
  assert(isequal(size(tiltwarp(test_image(4, 6), 2)), [2 6]), 'tiltwarp afterwards');
  assert(isequal(size(spinwarp(test_image(4, 6), 90)), [6 4]), 'spinwarp afterwards');
end
