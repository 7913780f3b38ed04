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
  %           uninitialised matrix with every page touched;
  % the ratios module / (core + floor) and module / (view + floor), and the
  % peak extra memory of one call in a fresh process: the ru_maxrss high
  % water mark after the call minus the resident size just before it (the
  % input), minus the result's size ("call MB"). Octave copies a returned
  % array into one of its own, so returning a result costs memory too: the
  % same figure for the floor alone is "floor MB". The call's peak is the
  % larger of that copy and the core's scratch; the core's scratch alone,
  % the view entry point's peak beyond its input and output measured in the
  % same way inside the helper module, is "core B/px" per input pixel.
  if nargin > 0
    % module_calls('memory' | 'core', N, CASE) or module_calls('floor',
    % ROWS, COLUMNS), each in a fresh process.
    peak_extra_of_one_call(varargin{:});
    return;
  end
  sizes = [2048 4096];
  rounds = [15 7];
  calls = call_table();
  printf('%-16s %5s %9s %9s %9s %9s %7s %7s %8s %8s %9s\n', 'call', 'n', 'module', 'core', ...
         'view', 'floor', 'm/(c+f)', 'm/(v+f)', 'call MB', 'floor MB', 'core B/px');
  for s = 1:numel(sizes)
    n = sizes(s);
    image = rand(n, n, 'single') * 255;
    shapes = zeros(rows(calls), 2);
    for c = 1:rows(calls)
      shapes(c, :) = size(feval(calls{c, 2}, image, calls{c, 4}));  % also warms up
    end
    times = zeros(rounds(s), rows(calls), 4);
    for r = 1:rounds(s)
      for c = 1:rows(calls)
        [name, module, core, parameter] = calls{c, :};
        tic; result = feval(module, image, parameter); times(r, c, 1) = toc; clear result;
        times(r, c, 2) = warp_bench_probe(core, image, parameter);
        times(r, c, 3) = warp_bench_probe([core '_view'], image, parameter);
        tic; result = warp_bench_probe('floor', shapes(c, 1), shapes(c, 2)); times(r, c, 4) = toc;
        clear result;
      end
    end
    for c = 1:rows(calls)
      t = median(times(:, c, :), 1) * 1e3;
      extra = fresh_process_peak_extra('memory', n, c);
      floor_extra = fresh_process_peak_extra('floor', shapes(c, 1), shapes(c, 2));
      core_extra = fresh_process_peak_extra('core', n, c);
      printf('%-16s %5d %7.1fms %7.1fms %7.1fms %7.1fms %7.2f %7.2f %8.1f %8.1f %9.2f\n', ...
             calls{c, 1}, n, t(1), t(2), t(3), t(4), t(1) / (t(2) + t(4)), ...
             t(1) / (t(3) + t(4)), extra / 2^20, floor_extra / 2^20, core_extra / (n * n));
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

% Runs one call in a fresh octave-cli, so that nothing of this process's
% history hides under the high-water mark; returns its extra bytes.
function extra = fresh_process_peak_extra(mode, a, b)
  octave = fullfile(OCTAVE_HOME(), 'bin', 'octave-cli');
  if ! exist(octave, 'file')
    octave = 'octave-cli';
  end
  paths = {fileparts(which('tiltwarp')), fileparts(which('warp_bench_probe')), ...
           fileparts(mfilename('fullpath'))};
  adds = sprintf('addpath(''%s''); ', paths{:});
  command = sprintf('%s --norc --no-gui --no-history --eval "%s module_calls(''%s'', %d, %d)" 2>/dev/null', ...
                    octave, adds, mode, a, b);
  [status, output] = system(command);
  token = regexp(output, 'peak_extra_bytes=(-?\d+)', 'tokens', 'once');
  if status != 0 || isempty(token)
    error('module_calls: the memory run failed: %s', output);
  end
  extra = str2double(token{1});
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
  reset_high_water_mark();
  before_kb = resident_kb();
  result = call();
  peak_kb = getrusage().maxrss;
  extra = (peak_kb - before_kb) * 1024 - numel(result) * 4;
  printf('peak_extra_bytes=%d\n', round(extra));
end

% Linux lets a process set its high-water mark back to its resident size,
% so that the mark after the call is the call's own peak.
function reset_high_water_mark()
  file = fopen('/proc/self/clear_refs', 'w');
  if file >= 0
    fputs(file, '5');
    fclose(file);
  end
end

function kb = resident_kb()
  status = fileread('/proc/self/status');
  kb = str2double(regexp(status, 'VmRSS:\s*(\d+)', 'tokens', 'once'){1});
end
