function module_calls(varargin)
  % What a module call costs beside its core, for 2048^2 and 4096^2 single
  % images: run by bench/module_calls.sh, which puts the modules, the helper
  % module warp_bench_probe and this file on the path.
  %
  % Per call and size, medians of interleaved rounds in one process:
  %   module  the call from Octave (tic/toc);
  %   core    the core alone through its PixelBuffer entry point, on a
  %           natural copy, making its own output (timed inside the host);
  %   view    the core's view entry point on the image in place, writing a
  %           buffer allocated and touched beforehand;
  %   floor   the host's cost of returning a result of that size: an
  %           uninitialised matrix with every page touched, on huge pages
  %           where the kernel gives them, as the gateways ask for theirs
  %           (common/fresh_pages.h); "4k floor" the same on small pages;
  % the ratios module / (core + floor) and module / (view + floor); the
  % page faults of the module call, of the view entry point's timed part
  % (its scratch) and of the floor, in thousands; and the peak extra memory
  % of one call in a fresh process: the ru_maxrss high water mark after the
  % call minus the resident size just before it (the input), minus the
  % result's size ("call MB"). Octave copies a returned array into one of
  % its own, so returning a result costs memory too: the same figure for the
  % floor alone is "floor MB". The call's peak is the larger of that copy
  % and the core's scratch; the core's scratch alone, the view entry point's
  % peak beyond its input and output measured in the same way inside the
  % helper module, is "core B/px" per input pixel.
  %
  % Page faults cost as much as the resampling here (0.5 to 3 us each,
  % 8192 for a 32 MB result), and whether a buffer faults depends on the C
  % allocator's history: a freed block may come back resident from its heap
  % or as a fresh mapping. The figures are comparable only when every
  % measurement meets the same allocator, which module_calls.sh sees to by
  % running the table twice: once with every buffer of 1 MB or more a fresh
  % mapping (each call faults all its pages), once with the allocator's own
  % defaults. module_calls('no_memory') leaves out the memory columns.
  if nargin > 0 && !strcmp(varargin{1}, 'no_memory')
    % module_calls('memory' | 'core', N, CASE) or module_calls('floor',
    % ROWS, COLUMNS), each in a fresh process.
    peak_extra_of_one_call(varargin{:});
    return;
  end
  with_memory = nargin == 0;
  sizes = [2048 4096];
  rounds = [15 9];
  calls = call_table();
  printf('%-16s %5s %8s %8s %8s %8s %8s %7s %7s %14s', 'call', 'n', 'module', 'core', ...
         'view', 'floor', '4k floor', 'm/(c+f)', 'm/(v+f)', 'kfaults m/v/f');
  if with_memory
    printf(' %8s %8s %9s', 'call MB', 'floor MB', 'core B/px');
  end
  printf('\n');
  for s = 1:numel(sizes)
    n = sizes(s);
    image = rand(n, n, 'single') * 255;
    shapes = zeros(rows(calls), 2);
    for c = 1:rows(calls)
      shapes(c, :) = size(feval(calls{c, 2}, image, calls{c, 4}));  % also warms up
    end
    times = zeros(rounds(s), rows(calls), 5);
    faults = zeros(rounds(s), rows(calls), 3);
    for r = 1:rounds(s)
      for c = 1:rows(calls)
        [name, module, core, parameter] = calls{c, :};
        before = getrusage().minflt;
        tic; result = feval(module, image, parameter); times(r, c, 1) = toc;
        faults(r, c, 1) = getrusage().minflt - before;
        clear result;
        times(r, c, 2) = warp_bench_probe(core, image, parameter);
        [times(r, c, 3), faults(r, c, 2)] = warp_bench_probe([core '_view'], image, parameter);
        before = getrusage().minflt;
        tic; result = warp_bench_probe('floor', shapes(c, 1), shapes(c, 2)); times(r, c, 4) = toc;
        faults(r, c, 3) = getrusage().minflt - before;
        clear result;
        tic; result = warp_bench_probe('floor_4k', shapes(c, 1), shapes(c, 2)); times(r, c, 5) = toc;
        clear result;
      end
    end
    for c = 1:rows(calls)
      t = median(times(:, c, :), 1) * 1e3;
      k = median(faults(:, c, :), 1) / 1e3;
      printf('%-16s %5d %6.1fms %6.1fms %6.1fms %6.1fms %6.1fms %7.2f %7.2f %14s', ...
             calls{c, 1}, n, t(1), t(2), t(3), t(4), t(5), t(1) / (t(2) + t(4)), ...
             t(1) / (t(3) + t(4)), sprintf('%.1f/%.1f/%.1f', k));
      if with_memory
        extra = fresh_process_peak_extra('memory', n, c);
        floor_extra = fresh_process_peak_extra('floor', shapes(c, 1), shapes(c, 2));
        core_extra = fresh_process_peak_extra('core', n, c);
        printf(' %8.1f %8.1f %9.2f', extra / 2^20, floor_extra / 2^20, core_extra / (n * n));
      end
      printf('\n');
    end
  end
end

function calls = call_table()
  calls = {
    'tiltwarp t=2',   'tiltwarp', 'tilt', 2
    'tiltwarp t=0.5', 'tiltwarp', 'tilt', 0.5
    'spinwarp 30',    'spinwarp', 'spin', 30
  };
end

function extra = fresh_process_peak_extra(mode, a, b)
  extra = fresh_octave_peak_extra('module_calls', sprintf("module_calls('%s', %d, %d)", mode, a, b));
end

function peak_extra_of_one_call(mode, a, b)
  if strcmp(mode, 'core')
    calls = call_table();
    [~, ~, core, parameter] = calls{b, :};
    image = rand(a, a, 'single') * 255;
    printf('peak_extra_bytes=%d\n', round(warp_bench_probe([core '_memory'], image, parameter)));
    return;
  end
  if strcmp(mode, 'memory')
    calls = call_table();
    [~, module, ~, parameter] = calls{b, :};
    image = rand(a, a, 'single') * 255;     % made as single: no larger temporary
    feval(module, rand(8, 8, 'single'), parameter);  % loads the module
    call = @() feval(module, image, parameter);
  else
    warp_bench_probe('floor', 8, 8);
    call = @() warp_bench_probe('floor', a, b);
  end
  [extra, result] = call_peak_extra(call);
  printf('peak_extra_bytes=%d\n', round(extra - numel(result) * 4));
end
