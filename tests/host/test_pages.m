function test_pages()
  % Each M x N page of an N-D array is resampled on its own and the result
  % keeps the trailing dimensions.
  rgb = cat(3, test_image(5, 8), 200 - test_image(5, 8), fliplr(test_image(5, 8)) * 2);
  rgb = uint8(rgb);
  for angle = [30 90]
    turned = spinwarp(rgb, angle);
    for k = 1:3
      expect_equal(turned(:, :, k), spinwarp(rgb(:, :, k), angle), ...
                   sprintf('spinwarp page %d by %g', k, angle));
    end
    assert(size(turned, 3) == 3, 'spinwarp drops the colour planes');
  end
  squeezed = tiltwarp(rgb, 2);
  assert(isequal(size(squeezed), [2 8 3]), 'tiltwarp of RGB: size %s', mat2str(size(squeezed)));
  for k = 1:3
    expect_equal(squeezed(:, :, k), tiltwarp(rgb(:, :, k), 2), sprintf('tiltwarp page %d', k));
  end

  stack = reshape(single(1:4*6*2*3), 4, 6, 2, 3);
  turned = spinwarp(stack, 90);
  assert(isequal(size(turned), [6 4 2 3]), '4-D: size %s', mat2str(size(turned)));
  expect_equal(turned(:, :, 2, 3), rot90(stack(:, :, 2, 3)), '4-D page (2, 3)');
  stretched = tiltwarp(stack, 0.5);
  assert(isequal(size(stretched), [8 6 2 3]), '4-D tiltwarp: size %s', mat2str(size(stretched)));
  expect_equal(stretched(:, :, 1, 2), tiltwarp(stack(:, :, 1, 2), 0.5), '4-D tiltwarp page');

  P = [0.5 -0.5; 9 1; -1 6; 8.5 5];   % projective, reaching the background
  warped = projwarp(rgb, P, [7 6], 'Method', 'linear', 'Background', 40);
  assert(isequal(size(warped), [7 6 3]), 'projwarp of RGB: size %s', mat2str(size(warped)));
  for k = 1:3
    expect_equal(warped(:, :, k), projwarp(rgb(:, :, k), P, [7 6], 'Method', 'linear', ...
                 'Background', 40), sprintf('projwarp page %d', k));
  end
  warped = projwarp(stack, P, [3 5], 'Order', 7);
  assert(isequal(size(warped), [3 5 2 3]), '4-D projwarp: size %s', mat2str(size(warped)));
  expect_equal(warped(:, :, 2, 3), projwarp(stack(:, :, 2, 3), P, [3 5], 'Order', 7), ...
               '4-D projwarp page');

  % No pages: the page shape still gives the result's shape.
  expect_equal(tiltwarp(zeros(8, 5, 0, 'single'), 2), zeros(4, 5, 0, 'single'), 'no pages, tilt');
  expect_equal(spinwarp(zeros(3, 4, 0, 'uint8'), 90), zeros(4, 3, 0, 'single'), 'no pages, angle');
  expect_equal(projwarp(zeros(3, 4, 0, 'uint8'), P, [2 5]), zeros(2, 5, 0, 'single'), ...
               'no pages, frame');
  % Empty pages give all background, page by page; an empty result is empty.
  expect_equal(projwarp(zeros(0, 4, 2, 3), P, [2 5], 'Background', 6), ...
               repmat(single(6), [2 5 2 3]), 'empty pages, frame');
  expect_equal(projwarp(rgb, P, [0 5]), zeros(0, 5, 3, 'single'), 'no result rows, frame');
end
