function runs = run_batch(in_dir, out_dir, processes, t, angle)
% RUN_BATCH  Resamples every picture of a folder, in parallel processes.
%   run_batch(IN_DIR, OUT_DIR) reads every picture of IN_DIR (.png, .jpg,
%   .jpeg, .tif, .tiff, .bmp, .gif), and writes into OUT_DIR (made if
%   missing), for a picture NAME.EXT,
%     NAME_tilt.png   tiltwarp(I, T), T = 0.75: a quarter more rows
%     NAME_spin.png   spinwarp(I, ANGLE), ANGLE = 30 degrees
%   one picture per task, spread over as many processes as the machine has
%   processors.
%
%   run_batch(IN_DIR, OUT_DIR, PROCESSES) uses PROCESSES processes. With a
%   vector, e.g. [1 2 4 8], the whole batch runs once per entry, and a table
%   of the times and speed-ups over the first entry is printed; every run
%   must give the same results (the modules keep no state between calls).
%   run_batch(IN_DIR, OUT_DIR, PROCESSES, T, ANGLE) sets the tilt and angle.
%
%   RUNS = run_batch(...) returns one struct per run: processes, seconds
%   (wall clock of the batch: reading, resampling, writing), resample_seconds
%   (the modules' share, summed over the pictures) and speedup.
%
%   In Octave the pictures are shared out with parcellfun of the parallel
%   package (Debian: octave-parallel), which forks worker processes; Octave's
%   own parfor runs serially. In MATLAB the same loop runs with parfor on the
%   current parallel pool (Parallel Computing Toolbox): the modules keep no
%   state, so nothing needs to be set up in the workers but the path.
%   tiltwarp and spinwarp (build/mex) must be on the path.

  if nargin < 2 || isempty(out_dir), out_dir = 'batch_output'; end
  if nargin < 3 || isempty(processes), processes = nproc_here(); end
  if nargin < 4 || isempty(t), t = 0.75; end
  if nargin < 5 || isempty(angle), angle = 30; end
  in_octave = exist('OCTAVE_VERSION', 'builtin') ~= 0;

  for name = {'tiltwarp', 'spinwarp'}
    if ~exist(name{1}, 'file')
      error('run_batch:noModule', ...
            '%s is not on the path: build the modules and addpath build/mex', name{1});
    end
  end
  if in_octave && ~exist('parcellfun', 'file')
    try
      pkg('load', 'parallel');
    catch
      error('run_batch:noParallel', ...
            ['parcellfun is missing: install Octave''s parallel package ' ...
             '(Debian: apt-get install octave-parallel) or pkg install -forge parallel']);
    end
  end
  if any(processes < 1) || any(processes ~= fix(processes))
    error('run_batch:badProcesses', 'the process counts must be whole numbers of 1 or more');
  end

  pictures = picture_files(in_dir);
  if isempty(pictures)
    error('run_batch:noPictures', 'no pictures (.png, .jpg, .tif, .bmp, .gif) in %s', in_dir);
  end
  if ~exist(out_dir, 'dir') && ~mkdir(out_dir)
    error('run_batch:outDir', 'cannot make the folder %s', out_dir);
  end
  fprintf('%d pictures from %s into %s: tiltwarp(I, %g), spinwarp(I, %g)\n', ...
          numel(pictures), in_dir, out_dir, t, angle);

  runs = struct('processes', {}, 'seconds', {}, 'resample_seconds', {}, 'speedup', {});
  first_digests = [];
  for p = processes(:)'
    started = tic;
    if in_octave
      % A handle to the local function itself: the workers cannot call one
      % through an anonymous function. The other arguments go as cells.
      same = @(value) repmat({value}, size(pictures));
      results = parcellfun(p, @resample_picture, pictures, same(out_dir), same(t), same(angle), ...
                           'UniformOutput', false, 'VerboseLevel', 0);
    else
      results = cell(size(pictures));
      parfor (k = 1:numel(pictures), p)
        results{k} = resample_picture(pictures{k}, out_dir, t, angle);
      end
    end
    elapsed = toc(started);

    results = cell2mat(results(:));
    failed = find(any(isnan(results), 2));
    if ~isempty(failed)
      error('run_batch:pictureFailed', '%d pictures failed (see above), the first %s', ...
            numel(failed), pictures{failed(1)});
    end
    digests = results(:, 1:2);
    if isempty(first_digests)
      first_digests = digests;
    elseif ~isequal(digests, first_digests)
      error('run_batch:differentResults', ...
            'the run with %d processes gave other results than the one with %d', ...
            p, runs(1).processes);
    end
    runs(end + 1) = struct('processes', p, 'seconds', elapsed, ...
                           'resample_seconds', sum(results(:, 3)), ...
                           'speedup', 0); %#ok<AGROW>
    runs(end).speedup = runs(1).seconds / elapsed;
    fprintf('%2d processes: %7.2f s (resampling %6.2f s of it, summed over the pictures)\n', ...
            p, elapsed, runs(end).resample_seconds);
  end

  if numel(runs) > 1
    fprintf('\n| processes | seconds | speed-up |\n|---:|---:|---:|\n');
    for r = runs
      fprintf('| %d | %.2f | %.2f |\n', r.processes, r.seconds, r.speedup);
    end
    fprintf('all %d runs gave the same results\n', numel(runs));
  end
end

function result = resample_picture(path, out_dir, t, angle)
  % One task, giving [digest_tilt, digest_spin, seconds], or NaNs when the
  % picture fails, after saying why: numbers only, since parcellfun's
  % workers do not reliably send back the error of a task. The digests (exact sums of the results' 16-bit halves) let the
  % runs with different process counts be compared.
  result = NaN(1, 3);
  try
    I = read_as_uint8(path);
    started = tic;
    J = tiltwarp(I, t);
    R = spinwarp(I, angle);
    seconds = toc(started);
    [~, name] = fileparts(path);
    % uint8() rounds and clips the single results back to 0..255.
    imwrite(uint8(J), fullfile(out_dir, [name '_tilt.png']));
    imwrite(uint8(R), fullfile(out_dir, [name '_spin.png']));
    result = [sum(double(typecast(J(:), 'uint16'))), sum(double(typecast(R(:), 'uint16'))), seconds];
  catch failure
    fprintf(2, 'run_batch: %s: %s\n', path, failure.message);
  end
end

function I = read_as_uint8(path)
  % The modules take any class as is; pictures go in on 0..255, where the
  % background 128 of spinwarp is mid-grey.
  [I, map] = imread(path);
  if ~isempty(map)
    index = double(I) + double(~isfloat(I));   % integer indices count from 0
    I = uint8(255 * ind2rgb(index, map));
  elseif islogical(I)
    I = uint8(I) * 255;
  elseif isinteger(I) && ~isa(I, 'uint8')
    lo = double(intmin(class(I)));
    I = uint8(255 * (double(I) - lo) / (double(intmax(class(I))) - lo));
  elseif isfloat(I)
    I = uint8(255 * double(I));   % floating pictures are on 0..1
  end
end

function files = picture_files(folder)
  files = {};
  for pattern = {'*.png', '*.jpg', '*.jpeg', '*.tif', '*.tiff', '*.bmp', '*.gif'}
    for upper_case = [false true]
      glob_pattern = pattern{1};
      if upper_case
        glob_pattern = upper(glob_pattern);
      end
      listing = dir(fullfile(folder, glob_pattern));
      for k = find(~[listing.isdir])
        files{end + 1} = fullfile(folder, listing(k).name); %#ok<AGROW>
      end
    end
  end
  % Case-insensitive file systems list a file under both spellings.
  files = unique(files);
end

function n = nproc_here()
  if exist('nproc', 'builtin') || exist('nproc', 'file')
    n = nproc();
  else
    n = feature('numcores');   % MATLAB
  end
end
