function test_threads()
  % 'Threads', n on every module: the whole result the same to the bit for
  % every count, on pages of several tiles of columns (the tile borders
  % inside the image), and bad counts refused.
  image = uint8(mod(reshape(1:(620 * 700 * 3), 620, 700, 3) * 37, 251));
  counts = {2, 3, 8, 'auto', 'AUTO', uint8(5), 1e9};
  calls = {
    'tiltwarp 0.5',        @(n) tiltwarp(image, 0.5, 'Threads', n)
    'tiltwarp 2',          @(n) tiltwarp(image, 2, 'threads', n)
    'spinwarp 30',         @(n) spinwarp(image, 30, 'Threads', n)
    'spinwarp 30 crop',    @(n) spinwarp(image, 30, 'crop', 'Th', n, 'Background', 0)
    'spinwarp 90',         @(n) spinwarp(image, 90, 'Threads', n)
    'projwarp order 3',    @(n) projwarp(image, [20 -30; 640 90; -60 500], [650 720], 'Threads', n)
    'projwarp order 7',    @(n) projwarp(image, [20 -30; 640 90; -60 500], [650 720], 'Order', 7, 'Threads', n)
    'projwarp keys',       @(n) projwarp(image, [20 -30; 640 90; -60 500], [650 720], 'Method', 'keys', 'Threads', n)
    'projwarp nearest',    @(n) projwarp(image, [20 -30; 640 90; -60 500], [650 720], 'Method', 'nearest', 'Threads', n)
    'projwarp linear projective output frame', ...
      @(n) projwarp(image, [10 0; 560 30; 40 470; 690 500], [600 700], 'Method', 'linear', 'Frame', 'output', 'Threads', n)
    'tiltwarp same class', @(n) tiltwarp(image, 0.7, 'OutputClass', 'same', 'Threads', n)
    'spinwarp same class', @(n) spinwarp(image, 30, 'OutputClass', 'same', 'Threads', n)
    'projwarp same class order 5 replicate', ...
      @(n) projwarp(image, [20 -30; 640 90; -60 500], [650 720], 'Order', 5, 'Boundary', 'replicate', 'OutputClass', 'same', 'Threads', n)
    'projwarp separable',  @(n) projwarp(image, [-5 3; 610 3; -5 420], [640 700], 'Order', 5, 'Threads', n)
  };
  for k = 1:rows(calls)
    what = calls{k, 1};
    call = calls{k, 2};
    one = call(1);
    for c = 1:numel(counts)
      expect_equal(call(counts{c}), one, sprintf('%s with %s threads', what, num2str(counts{c})));
    end
  end
  % The count changes nothing but the threads: the option's result is the
  % two-input call's.
  expect_equal(tiltwarp(image, 0.5, 'Threads', 4), tiltwarp(image, 0.5), 'tiltwarp without the option');
  expect_equal(spinwarp(image, 30, 'Threads', 4), spinwarp(image, 30), 'spinwarp without the option');

  bad = {0, -1, 2.5, NaN, Inf, [1 2], 'many', '', {}, 2 + 1i};
  for b = 1:numel(bad)
    what = sprintf('Threads %s', disp(bad{b}));
    expect_error(@() tiltwarp(image, 2, 'Threads', bad{b}), 'tiltwarp:badOption', what, 'Threads');
    expect_error(@() spinwarp(image, 30, 'Threads', bad{b}), 'spinwarp:badOption', what, 'Threads');
    expect_error(@() projwarp(image, [0 0; 1 0; 0 1], [4 4], 'Threads', bad{b}), 'projwarp:badOption', what, 'Threads');
  end
  expect_error(@() tiltwarp(image, 2, 'Threads'), 'tiltwarp:badOption', 'no value', 'no value');
  expect_error(@() spinwarp(image, 30, 'Threads'), 'spinwarp:badOption', 'no value', 'no value');
  expect_error(@() projwarp(image, [0 0; 1 0; 0 1], [4 4], 'Threads'), 'projwarp:badOption', 'no value', 'no value');
  expect_error(@() tiltwarp(image, 2, 'Thread', 2, 'crop'), 'tiltwarp:badOption', 'other option', 'crop');
  expect_error(@() tiltwarp(image, 2, 3), 'tiltwarp:badOption', 'number for a name');
end
