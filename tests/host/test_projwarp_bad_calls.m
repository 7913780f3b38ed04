function test_projwarp_bad_calls()
  % Every refused projwarp call fails with its identifier and leaves the
  % host working: each is followed by a good call whose bits are checked.
  image = test_image(4, 6);
  P = [0 0; 6 0; 0 4];
  good = projwarp(image, P, [4 6], 'Method', 'nearest');
  expect_equal(good, image, 'the identity frame, nearest');
  calls = {
    'projwarp:nargin',     @() projwarp()
    'projwarp:nargin',     @() projwarp(image)
    'projwarp:nargin',     @() projwarp(image, P)
    'projwarp:nargout',    @() two_outputs(image, P)
    'projwarp:badImage',   @() projwarp(complex(image, image), P, [4 6])
    'projwarp:badImage',   @() projwarp(sparse(double(image)), P, [4 6])
    'projwarp:badImage',   @() projwarp('text', P, [4 6])
    'projwarp:badImage',   @() projwarp({image}, P, [4 6])
    'projwarp:badImage',   @() projwarp(struct('a', 1), P, [4 6])
    'projwarp:badPoints',  @() projwarp(image, [], [4 6])
    'projwarp:badPoints',  @() projwarp(image, P.', [4 6])            % 2 x 3: [x; y] columns
    'projwarp:badPoints',  @() projwarp(image, P(1:2, :), [4 6])
    'projwarp:badPoints',  @() projwarp(image, [P; 1 1; 2 2], [4 6])
    'projwarp:badPoints',  @() projwarp(image, [P, P(:, 1)], [4 6])
    'projwarp:badPoints',  @() projwarp(image, cat(3, P, P), [4 6])
    'projwarp:badPoints',  @() projwarp(image, P(:), [4 6])
    'projwarp:badPoints',  @() projwarp(image, ['ab'; 'cd'; 'ef'], [4 6])
    'projwarp:badPoints',  @() projwarp(image, P > 0, [4 6])
    'projwarp:badPoints',  @() projwarp(image, complex(P), [4 6])
    'projwarp:badPoints',  @() projwarp(image, sparse(P), [4 6])
    'projwarp:badPoints',  @() projwarp(image, num2cell(P), [4 6])
    'projwarp:badPoints',  @() projwarp(image, [P(1:2, :); NaN 4], [4 6])
    'projwarp:badPoints',  @() projwarp(image, [P(1:2, :); 0 Inf], [4 6])
    'projwarp:badPoints',  @() projwarp(image, [P(1:2, :); 1e39 4], [4 6])   % Inf once single
    'projwarp:badSize',    @() projwarp(image, P, 4)
    'projwarp:badSize',    @() projwarp(image, P, [4 6 1])
    'projwarp:badSize',    @() projwarp(image, P, [])
    'projwarp:badSize',    @() projwarp(image, P, [-1 6])
    'projwarp:badSize',    @() projwarp(image, P, [4 2.5])
    'projwarp:badSize',    @() projwarp(image, P, [NaN 6])
    'projwarp:badSize',    @() projwarp(image, P, 'ab')
    'projwarp:badSize',    @() projwarp(image, P, [true true])
    'projwarp:badSize',    @() projwarp(image, P, [4 6] + 1i)
    'projwarp:badSize',    @() projwarp(image, P, {4, 6})
    'projwarp:tooLarge',   @() projwarp(image, P, [Inf 6])
    'projwarp:tooLarge',   @() projwarp(image, P, [2^31 1])
    'projwarp:tooLarge',   @() projwarp(image, P, [46341 46341])            % 2^31 + 4633
    'projwarp:tooLarge',   @() projwarp(zeros(4, 6, 2, 'single'), P, [2^31 - 1 1])
    'projwarp:tooLarge',   @() projwarp(zeros(0, 3e9, 'single'), P, [4 6])
    'projwarp:badOption',  @() projwarp(image, P, [4 6], 'Method')
    'projwarp:badOption',  @() projwarp(image, P, [4 6], 'Method', 'linear', 'Frame')
    'projwarp:badOption',  @() projwarp(image, P, [4 6], 'Colour', 1)
    'projwarp:badOption',  @() projwarp(image, P, [4 6], '', 1)
    'projwarp:badOption',  @() projwarp(image, P, [4 6], 3, 'spline')
    'projwarp:badOption',  @() projwarp(image, P, [4 6], {'Method'}, 'linear')
    'projwarp:badOption',  @() projwarp(image, P, [4 6], 'Method', 'cubic')
    'projwarp:badOption',  @() projwarp(image, P, [4 6], 'Method', 1)
    'projwarp:badOption',  @() projwarp(image, P, [4 6], 'Frame', 'input')
    'projwarp:badOption',  @() projwarp(image, P, [4 6], 'Order', 4)
    'projwarp:badOption',  @() projwarp(image, P, [4 6], 'Order', 1)
    'projwarp:badOption',  @() projwarp(image, P, [4 6], 'Order', '3')
    'projwarp:badOption',  @() projwarp(image, P, [4 6], 'Order', [3 5])
    'projwarp:badOption',  @() projwarp(image, P, [4 6], 'Method', 'linear', 'Order', 3)
    'projwarp:badOption',  @() projwarp(image, P, [4 6], 'KeysA', -0.75)
    'projwarp:badOption',  @() projwarp(image, P, [4 6], 'Method', 'keys', 'KeysA', NaN)
    'projwarp:badOption',  @() projwarp(image, P, [4 6], 'Background', NaN)
    'projwarp:badOption',  @() projwarp(image, P, [4 6], 'Background', -Inf)
    'projwarp:badOption',  @() projwarp(image, P, [4 6], 'Background', 1e39)
    'projwarp:badOption',  @() projwarp(image, P, [4 6], 'Background', [1 2])
    'projwarp:badOption',  @() projwarp(image, P, [4 6], 'Background', 2i)
    'projwarp:badOption',  @() projwarp(image, P, [4 6], 'Background', 'white')
    'projwarp:badFrame',   @() projwarp(image, [0 0; 3 2; 6 4], [4 6], 'Frame', 'output')
    'projwarp:badFrame',   @() projwarp(image, [1 1; 1 1; 1 1], [4 6], 'Frame', 'output')
    'projwarp:badFrame',   @() projwarp(image, [P; 0 0], [4 6], 'Frame', 'output')  % folded
    'projwarp:badFrame',   @() projwarp(zeros(0, 6), [0 0; 3 2; 6 4], [4 6], 'Frame', 'output')
    'projwarp:badFrame',   @() projwarp(image, [0 0; 4 4; 8 8; 0 5], [4 6])  % no projective map
  };
  for k = 1:rows(calls)
    [identifier, call] = calls{k, :};
    what = sprintf('%s (%s)', func2str(call), identifier);
    expect_error(call, identifier, what);
    expect_equal(projwarp(image, P, [4 6], 'Method', 'nearest'), good, ['projwarp after ' what]);
  end

  % Refusals whose message must say what is wrong; the image is 8 x 8 and
  % the result [8 8]. In the four frames through infinity the projective
  % denominator changes sign over the image (corners in ring order, a
  % fourth point inside the others' triangle, beyond p1, far out).
  A = single(magic(8));
  square = [0 0; 8 0; 0 8];
  output = {'Frame', 'output'};
  keys = {'Method', 'keys', 'KeysA'};
  messages = {
    'projwarp:badFrame',  @() projwarp(A, [0 0; 8 0; 8 8; 0 8], [8 8], output{:}),   'through infinity'
    'projwarp:badFrame',  @() projwarp(A, [square; 3 3], [8 8], output{:}),          'through infinity'
    'projwarp:badFrame',  @() projwarp(A, [square; -8 -8], [8 8], output{:}),        'through infinity'
    'projwarp:badFrame',  @() projwarp(A, [square; 1000 -1000], [8 8], output{:}),   'through infinity'
    'projwarp:badFrame',  @() projwarp(A, [0 0; 1e38 0; 0 1e38], [8 8], output{:}),  'too large'
    'projwarp:badFrame',  @() projwarp(A, [0 0; 3 2; 6 4], [8 8], output{:}),        'one line'
    'projwarp:badOption', @() projwarp(A, square, [8 8], keys{:}, 1e38),             'from -3 to 0'
    'projwarp:badOption', @() projwarp(A, square, [8 8], keys{:}, -1e30),            'from -3 to 0'
    'projwarp:badOption', @() projwarp(A, square, [8 8], keys{:}, 0.25),             'from -3 to 0'
    'projwarp:badOption', @() projwarp(A, square, [8 8], '', 1),                     'empty'
    'projwarp:badOption', @() projwarp(A, square, [8 8], "Fr\xC3\xA4me", 1),         "'Fr?me'"
    'projwarp:badOption', @() projwarp(A, square, [8 8], ["Frame" char(0)], 1),      "'Frame?'"
    'spinwarp:badOption', @() spinwarp(A, 30, ''),                                   'empty'
    'spinwarp:badOption', @() spinwarp(A, 30, "cr\xC3\xBCp"),                        "'cr?p'"
  };
  for k = 1:rows(messages)
    [identifier, call, text] = messages{k, :};
    expect_error(call, identifier, func2str(call), text);
  end
  % Keys' parameter at the ends of its range.
  for a = [-3 0]
    assert(all(isfinite(projwarp(A, square, [8 8], keys{:}, a))(:)), 'KeysA %g', a);
  end

  % A degenerate four-point sampling frame that is affine (p4 = p2 + p3 -
  % p1) reads what its three-point form reads: along the line, or one point.
  for frame = {[0 0; 4 4; 8 8], [1 1; 1 1; 1 1]}
    three = frame{1};
    four = [three; three(2, :) + three(3, :) - three(1, :)];
    expect_equal(projwarp(A, four, [8 8]), projwarp(A, three, [8 8]), mat2str(four));
    expect_equal(projwarp(A, four, [8 8], 'Method', 'linear'), ...
                 projwarp(A, three, [8 8], 'Method', 'linear'), [mat2str(four) ' linear']);
  end

  % The same frames are taken where they are not inverted: in the sampling
  % frame a collinear one samples along a line, and a fourth point on the
  % first folds every output pixel onto that point.
  assert(isequal(size(projwarp(image, [0 0; 3 2; 6 4], [4 6])), [4 6]), 'collinear sampling frame');
  expect_equal(projwarp(image, [P; 0 0], [4 6], 'Method', 'nearest'), ...
               repmat(image(1, 1), 4, 6), 'a folded sampling frame');
end

function result = two_outputs(image, P)
  [result, extra] = projwarp(image, P, [4 6]);
end
