function test_out_of_memory()
  % Run with the address space limited (see CMakeLists.txt): a canvas or a
  % stretch far beyond the limit fails with outOfMemory, and the host goes on.
  image = test_image(4, 6);
  expect_error(@() spinwarp(ones(1, 65000, 'single'), 45), 'spinwarp:outOfMemory', ...
               'a canvas of 2.1e9 pixels');
  expect_error(@() tiltwarp(ones(3, 2000, 'single'), 3e-6), 'tiltwarp:outOfMemory', ...
               'a stretch to 2e9 pixels');
  expect_error(@() projwarp(image, [0 0; 6 0; 0 4], [46000 46000]), 'projwarp:outOfMemory', ...
               'a result of 2.1e9 pixels');
  % Octave makes the full matrix of a diagonal one when the module reads it.
  expect_error(@() projwarp(eye(40000), [0 0; 4 0; 0 4], [2 2]), 'projwarp:outOfMemory', ...
               'the full matrix (12.8 GB) of eye(40000)');
  assert(isequal(size(projwarp(image, [0 0; 6 0; 0 4], [4 6])), [4 6]), ...
         'projwarp after running out of memory');
  assert(isequal(size(spinwarp(image, 90)), [6 4]), 'spinwarp after running out of memory');
  assert(isequal(size(tiltwarp(image, 2)), [2 6]), 'tiltwarp after running out of memory');
end
