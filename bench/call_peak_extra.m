function [extra, result] = call_peak_extra(call)
  % The bytes by which CALL() lifts this process's high-water mark
  % (ru_maxrss) above its resident size just before the call, and CALL's
  % result, held until the mark is read. Linux lets a process set its
  % high-water mark back to its resident size, so that the mark after the
  % call is the call's own peak.
  file = fopen('/proc/self/clear_refs', 'w');
  if file >= 0
    fputs(file, '5');
    fclose(file);
  end
  status = fileread('/proc/self/status');
  before_kb = str2double(regexp(status, 'VmRSS:\s*(\d+)', 'tokens', 'once'){1});
  result = call();
  extra = (getrusage().maxrss - before_kb) * 1024;
end
