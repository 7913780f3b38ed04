function class_calls(varargin)
  % 'OutputClass', 'same' beside the default single result, on a uint8 RGB
  % picture of N x N x 3: run by bench/module_calls.sh, which puts the
  % modules and this file on the path.
  %
  % Per call and size, medians of interleaved rounds in one process of the
  % call's time with 'single' and with 'same' and their ratio; and, each in
  % a fresh process, the peak extra memory of one call: the ru_maxrss high
  % water mark after the call minus the resident size just before it (the
  % picture), the result included ("single MB", "same MB"), beside the
  % results' own sizes. A uint8 result is a quarter of a single one; the
  % call with 'same' makes it band by band, so its peak holds no single page
  % of the result.
  if nargin > 0
    % class_calls('memory', N, CASE, CLASS), in a fresh process.
    peak_extra_of_one_call(varargin{:});
    return;
  end
  sizes = [2048 4000];
  rounds = [9 5];
  calls = call_table();
  printf('%-16s %5s %9s %9s %6s %9s %9s %9s %9s\n', 'call', 'n', 'single', 'same', ...
         'ratio', 'single MB', 'same MB', 'B1 MB', 'B2 MB');
  for s = 1:numel(sizes)
    n = sizes(s);
    picture = picture_of(n);
    for c = 1:rows(calls)
      calls{c, 2}(picture, 'OutputClass', 'same');   % warms up
    end
    times = zeros(rounds(s), rows(calls), 2);
    for r = 1:rounds(s)
      for c = 1:rows(calls)
        call = calls{c, 2};
        tic; result = call(picture, 'OutputClass', 'single'); times(r, c, 1) = toc;
        clear result;
        tic; result = call(picture, 'OutputClass', 'same'); times(r, c, 2) = toc;
        clear result;
      end
    end
    for c = 1:rows(calls)
      t = median(times(:, c, :), 1) * 1e3;
      single_result = calls{c, 2}(picture(1:8, 1:8, :), 'OutputClass', 'single');
      shape = size(calls{c, 2}(zeros(n, n, 3, 'uint8'), 'OutputClass', 'same'));
      result_mb = prod(shape) / 2^20;
      printf('%-16s %5d %7.1fms %7.1fms %6.2f %9.1f %9.1f %9.1f %9.1f\n', calls{c, 1}, n, t(1), ...
             t(2), t(2) / t(1), fresh_process_peak_extra(n, c, 'single') / 2^20, ...
             fresh_process_peak_extra(n, c, 'same') / 2^20, 4 * result_mb, result_mb);
    end
  end
  printf('B1 MB, B2 MB: the single and the uint8 result themselves.\n');
end

function calls = call_table()
  turn = @(n) ([0 0; n 0; 0 n] - n / 2) * [cosd(30) sind(30); -sind(30) cosd(30)] + n / 2;
  calls = {
    'tiltwarp t=2',   @(I, varargin) tiltwarp(I, 2, varargin{:})
    'tiltwarp t=0.5', @(I, varargin) tiltwarp(I, 0.5, varargin{:})
    'spinwarp 30',    @(I, varargin) spinwarp(I, 30, varargin{:})
    'projwarp 30',    @(I, varargin) projwarp(I, turn(rows(I)), [rows(I) columns(I)], varargin{:})
  };
end

% A picture of the natural kind: smooth regions and edges, in uint8.
function picture = picture_of(n)
  [x, y] = meshgrid(single(1:n) / n);
  grey = 128 + 100 * sin(9 * x + 4 * y .^ 2) .* cos(7 * y);
  picture = uint8(cat(3, grey, 255 - grey, grey .* x));
end

function extra = fresh_process_peak_extra(n, c, output_class)
  extra = fresh_octave_peak_extra('class_calls', ...
                                  sprintf("class_calls('memory', %d, %d, '%s')", n, c, output_class));
end

function peak_extra_of_one_call(~, n, c, output_class)
  calls = call_table();
  call = calls{c, 2};
  picture = picture_of(n);
  call(picture(1:8, 1:8, :), 'OutputClass', output_class);   % loads the module
  extra = call_peak_extra(@() call(picture, 'OutputClass', output_class));
  printf('peak_extra_bytes=%d\n', round(extra));
end
