function interrupt_call(threads, marker)
  % A call of several seconds, for run_interrupt_test.sh: writes MARKER once
  % the call is about to start, then prints what ended the call, when
  % (seconds since the epoch), and that Octave still runs afterwards.
  image = single(mod(reshape(1:(512 * 512), 512, 512) * 37, 251));
  points = [-40 -30; 530 20; -10 560];
  fid = fopen(marker, 'w');
  fclose(fid);
  identifier = 'none';
  try
    J = projwarp(image, points, [8000 8000], 'Order', 11, 'Threads', threads);
  catch failure
    identifier = failure.identifier;
  end
  printf('ended %.3f %s\n', time(), identifier);
  x = sum(1:10);
  printf('alive %d\n', x);
end
