function result = core_projective_result(image, points, outsize, order, keys_a, background, frame)
  % The projective resampler's own result for IMAGE through POINTS (3 x 2 or
  % 4 x 2 [x y] rows) into OUTSIZE = [rows cols], at ORDER (0, 1, -3, 3 ...
  % 11) with Keys' KEYS_A, BACKGROUND and FRAME ('sampling' or 'output'):
  % what projwarp must give to the bit.
  p = single(points).';
  settings = sprintf('%d %d %d %.9g %.9g %s %s', outsize(2), outsize(1), order, ...
                     single(keys_a), single(background), frame, ...
                     strjoin(arrayfun(@(v) sprintf('%.9g', v), p(:).', 'UniformOutput', false), ','));
  result = core_result('proj', image, settings);
end
