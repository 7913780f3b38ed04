function extra = fresh_octave_peak_extra(bench, expression)
  % The number EXPRESSION prints as peak_extra_bytes=N, evaluated in a
  % fresh octave-cli, so that nothing of this process's history hides under
  % the high-water mark. The fresh process gets this one's folders of the
  % modules, of the bench probe (where it is on the path) and of this file.
  % BENCH, the calling benchmark's name, starts the error if the run fails.
  octave = fullfile(OCTAVE_HOME(), 'bin', 'octave-cli');
  if ! exist(octave, 'file')
    octave = 'octave-cli';
  end
  paths = {fileparts(which('tiltwarp')), fileparts(which('warp_bench_probe')), ...
           fileparts(mfilename('fullpath'))};
  paths = paths(! cellfun(@isempty, paths));
  adds = sprintf('addpath(''%s''); ', paths{:});
  command = sprintf('%s --norc --no-gui --no-history --eval "%s %s" 2>/dev/null', ...
                    octave, adds, expression);
  [status, output] = system(command);
  token = regexp(output, 'peak_extra_bytes=(-?\d+)', 'tokens', 'once');
  if status != 0 || isempty(token)
    error('%s: the memory run failed: %s', bench, output);
  end
  extra = str2double(token{1});
end
