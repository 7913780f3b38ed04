function test_memory()
  % A few thousand calls, good and failing, leave the resident memory flat.
  % Each call copies 80 kB in and out; a leaked buffer per call would grow
  % the process by well over 100 MB.
  image = uint8(test_image(100, 200));
  run_calls(image, 200);           % settle the allocator
  before = resident_kb();
  run_calls(image, 2000);
  growth_mb = (resident_kb() - before) / 1024;
  printf('resident memory grew by %.1f MB over 2000 rounds\n', growth_mb);
  assert(growth_mb < 30, 'resident memory grew by %.1f MB', growth_mb);
end

function run_calls(image, rounds)
  long_text = repmat('x', 1, 100000);
  for k = 1:rounds
    a = spinwarp(image, mod(k, 360));
    b = tiltwarp(image, 1 + mod(k, 3) / 2);
    c = projwarp(image, [0 0; 200 0; 0 100; 180 90], [100 200], 'Order', 3 + 2 * mod(k, 5));
    try
      projwarp(image, [0 0; 1 1; 2 2], [100 200], 'Frame', 'output');
    catch
    end
    try
      projwarp(image, [0 0; 200 0; 0 100], [100 200], 'Method', 'bicubic');
    catch
    end
    try
      tiltwarp(image, 1e-9);       % refused by the size rule
    catch
    end
    try
      spinwarp(image, NaN);
    catch
    end
    c = spinwarp(image, mod(k, 360), 'crop', 'Background', 0);
    try
      spinwarp(image, 30, 'crop', long_text);   % 100 kB of text refused
    catch
    end
  end
end

function kb = resident_kb()
  status = fileread('/proc/self/status');
  kb = str2double(regexp(status, 'VmRSS:\s*(\d+)', 'tokens', 'once'){1});
end
