function thread_calls(side, threads, pairs)
  % The modules' speed-up on 'Threads' N against 1, on the workloads of
  % thread_speedup (the cores' figures): medians of interleaved pairs of
  % calls from Octave, single pictures of SIDE x SIDE (default 4096, N 8,
  % 7 pairs). The module's time holds what the core's does not: the
  % result's allocation and first writes, and the host's copy of it.
  if nargin < 1, side = 4096; end
  if nargin < 2, threads = 8; end
  if nargin < 3, pairs = 7; end
  I = single(mod(reshape(0:(side * side - 1), side, side) * 37, 251));
  c = cosd(30); s = sind(30); o = [side side] / 2;
  P = ([0 0; side 0; 0 side] - o) * [c s; -s c] + o;
  calls = {
    'tilt t = 2',     @(n) tiltwarp(I, 2, 'Threads', n)
    'tilt t = 0.5',   @(n) tiltwarp(I, 0.5, 'Threads', n)
    'spin 30',        @(n) spinwarp(I, 30, 'Threads', n)
    'affine Keys',    @(n) projwarp(I, P, [side side], 'Method', 'keys', 'Threads', n)
    'affine order 7', @(n) projwarp(I, P, [side side], 'Order', 7, 'Threads', n)
  };
  printf('side %d, %d threads against 1, medians of %d interleaved pairs of module calls\n', side, threads, pairs);
  printf('%-16s %10s %10s %8s\n', 'workload', '1 (ms)', 'N (ms)', 'speed-up');
  for k = 1:rows(calls)
    f = calls{k, 2};
    f(1); f(threads);
    t = zeros(pairs, 2);
    for r = 1:pairs
      order = [1 2];
      if mod(r, 2) == 0, order = [2 1]; end
      for which = order
        n = [1 threads](which);
        tic; J = f(n); t(r, which) = toc; clear J;
      end
    end
    printf('%-16s %10.2f %10.2f %8.2f\n', calls{k, 1}, 1e3 * median(t(:, 1)), 1e3 * median(t(:, 2)), ...
           median(t(:, 1) ./ t(:, 2)));
  end
end
