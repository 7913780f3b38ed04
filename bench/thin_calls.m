function thin_calls(varargin)
  % Time and peak extra memory of module calls on long thin shapes beside a
  % square one, and of results far longer than their image: run by
  % bench/module_calls.sh (or by hand, with the modules and this folder on
  % the path: thin_calls; thin_calls('calls') for the first table only,
  % thin_calls('huge') for both and the longest result of all).
  %
  % First table: every call keeps the shape (tiltwarp by 1; projwarp
  % through the identity sampling frame), on single images of 2^22 to 2^23
  % pixels with a side at the modules' limit of 2^23, and on a square of
  % 2048 x 2048. "ns/px": median time of the call over its rounds, per
  % input pixel. "B/px": the peak extra memory of one call in a fresh
  % process (high-water mark after the call minus the resident size before
  % it, minus the result) per input pixel; it holds Octave's own copy of
  % the returned array, 4 B per result pixel, besides the module's scratch.
  %
  % Second table: 8 x 8 read into results of 2^26 pixels along one side
  % (their positions a few per input pixel), with 'huge' also projwarp's
  % [2^31 - 1 1] by 'nearest' (8 GB of result, as much again for Octave's
  % copy; run only when 24 GB are free). "B/px" there is per result
  % pixel. thin_calls('one', S, C) runs one call in this process for the
  % memory figure.
  if nargin == 3 && strcmp(varargin{1}, 'one')
    print_peak_extra(varargin{2}, varargin{3});
    return;
  end
  shapes = shape_table();
  calls = call_table();
  printf('%-12s', 'shape');
  for c = 1:rows(calls)
    printf(' %16s', calls{c, 1});
  end
  printf('\n%-12s', '');
  for c = 1:rows(calls)
    printf(' %7s %8s', 'ns/px', 'B/px');
  end
  printf('\n');
  for s = 1:rows(shapes)
    shape = shapes{s, 2};
    image = rand(shape, 'single') * 255;
    printf('%-12s', shapes{s, 1});
    for c = 1:rows(calls)
      call = calls{c, 2};
      result = call(image);  % warms up
      clear result;
      times = zeros(1, 3);
      for r = 1:numel(times)
        tic; result = call(image); times(r) = toc;
        clear result;
      end
      extra = fresh_process_peak_extra(s, c);
      printf(' %7.2f %8.2f', median(times) * 1e9 / numel(image), extra / numel(image));
    end
    printf('\n');
    clear image;
  end
  if nargin > 0 && strcmp(varargin{1}, 'calls')
    return;
  end
  printf('\n%-40s %8s %10s\n', 'long result from 8 x 8', 'ns/px', 'B/px');
  long = long_table();
  for k = 1:rows(long)
    [name, call, pixels] = long{k, :};
    if pixels > 2^30
      if nargin == 0 || ! strcmp(varargin{1}, 'huge')
        continue;
      end
      [~, free_text] = system('free -b | awk ''/^Mem:/ {print $7}''');
      if str2double(free_text) < 24e9
        printf('%-40s (skipped: less than 24 GB free)\n', name);
        continue;
      end
    end
    tic; result = call(); elapsed = toc;
    clear result;
    extra = fresh_process_peak_extra(-k, 0);
    printf('%-40s %8.2f %10.3f\n', name, elapsed * 1e9 / pixels, extra / pixels);
  end
end

function shapes = shape_table()
  shapes = {
    '1 x 2^23',  [1 2^23]
    '2^23 x 1',  [2^23 1]
    '2 x 2^22',  [2 2^22]
    '8 x 2^23',  [8 2^23]
    '16 x 2^22', [16 2^22]
    '2^22 x 16', [2^22 16]
    '2048^2',    [2048 2048]
  };
end

function calls = call_table()
  identity = @(A) [0 0; columns(A) 0; 0 rows(A)];
  calls = {
    'tiltwarp t=1', @(A) tiltwarp(A, 1)
    'spline',       @(A) projwarp(A, identity(A), size(A))
    'keys',         @(A) projwarp(A, identity(A), size(A), 'Method', 'keys')
    'linear',       @(A) projwarp(A, identity(A), size(A), 'Method', 'linear')
    'nearest',      @(A) projwarp(A, identity(A), size(A), 'Method', 'nearest')
  };
end

function long = long_table()
  A = single(magic(8));
  P = [0 0; 8 0; 0 8];
  long = {
    'projwarp spline [1 2^26]',       @() projwarp(A, P, [1 2^26]),   2^26
    'projwarp spline [2^26 1]',       @() projwarp(A, P, [2^26 1]),   2^26
    'projwarp linear [1 2^26]',       @() projwarp(A, P, [1 2^26], 'Method', 'linear'), 2^26
    'projwarp nearest [2^26 1]',      @() projwarp(A, P, [2^26 1], 'Method', 'nearest'), 2^26
    'projwarp keys, output [2^26 1]', @() projwarp(A, [0 0; 1 0; 0 2^23], [2^26 1], ...
                                                  'Method', 'keys', 'Frame', 'output'), 2^26
    'tiltwarp 8 x 1 by 2^-23',        @() tiltwarp(A(:, 1), 2^-23),   2^26
    'projwarp nearest [2^31-1 1]',    @() projwarp(A, P, [2^31 - 1 1], 'Method', 'nearest'), 2^31 - 1
  };
end

% s < 0 is entry -s of the long table.
function extra = fresh_process_peak_extra(s, c)
  extra = fresh_octave_peak_extra('thin_calls', sprintf("thin_calls('one', %d, %d)", s, c));
end

function print_peak_extra(s, c)
  if s > 0
    shapes = shape_table();
    calls = call_table();
    image = rand(shapes{s, 2}, 'single') * 255;  % made as single: no larger temporary
    call = @() calls{c, 2}(image);
  else
    long = long_table();
    call = long{-s, 2};
  end
  tiltwarp(rand(8, 8, 'single'), 1);  % loads the modules
  projwarp(rand(8, 8, 'single'), [0 0; 8 0; 0 8], [8 8]);
  [extra, result] = call_peak_extra(call);
  printf('peak_extra_bytes=%d\n', round(extra - numel(result) * 4));
end
