function antialias_figures()
% ANTIALIAS_FIGURES  What 'Antialias' buys and costs, printed as tables.
%   1. The grating table: 512 rows of 100 + 50 cos(2 pi f y) shrunk in rows
%      by t = 2, 3, 4 and 7.5; the result's amplitude over the input's at
%      0.4 times the new Nyquist frequency 1 / (2 t), and the most left of
%      it (a fold can land anywhere, DC included, so this is the largest
%      departure from 100 away from the edges) from 1.6 times it to the
%      input's Nyquist frequency 0.5; then the frequencies 0.05, 0.20 and
%      0.35 at t = 4. tiltwarp, tiltwarp with 'Antialias', and Octave's
%      imresize(..., 'bicubic') (which antialiases) where the image package
%      loads.
%   2. A natural picture (make_natural_picture, 1024 x 1024) shrunk by 3 and
%      by 7.5 along both axes: SNR in dB against the band-limited ideal (the
%      FFT cut at the new Nyquist frequency, then sampled where the frame
%      samples), over the inner part away from the edges.
%   3. Frames that turn or bend: the grating turned by 30 degrees and shrunk
%      by s = 2, 3, 4 and 7.5, and a keystone whose shrink runs from 1 at the
%      top of the result to 4 at its bottom, along x and along y, in windows
%      of rows each held to its own shrink; kept and left as in 1.
%   4. Time at 2048 x 2048, single thread, median of 7 calls: tiltwarp at
%      t = 2 and 4, an axis-aligned projwarp shrink by 3, a turn by 30
%      degrees shrunk by 3 and a keystone shrunk 1 to 4 onto 512 x 512, with
%      and without, and the ratio. Also the Gaussian footprint's and the
%      factor-2 pyramid's limits, which rule them out.
%   Run from the repository's top: bench/antialias_figures.sh [BUILD_DIR].

  have_imresize = false;
  try
    pkg load image
    have_imresize = exist('imresize') > 0;
  catch
  end
  y = (0:511)';
  grating = @(f) single(repmat(100 + 50 * cos(2 * pi * f * y), 1, 16));
  calls = {'tiltwarp', @(I, t) tiltwarp(I, t); 'Antialias', @(I, t) tiltwarp(I, t, 'Antialias', true)};
  if have_imresize
    calls(end + 1, :) = {'imresize bicubic', @(I, t) single(imresize(double(I), [floor(512 / t) 16], 'bicubic'))};
  end

  printf('Grating, 512 rows shrunk in rows: amplitude kept at 0.4 Ny, most left from 1.6 Ny to 0.5\n');
  printf('%-18s', '');
  for t = [2 3 4 7.5], printf('   t = %-3g kept  left  ', t); end
  printf('\n');
  for c = 1:rows(calls)
    printf('%-18s', calls{c, 1});
    for t = [2 3 4 7.5]
      ny = 0.5 / t;
      n = floor(512 / t);
      kept = fitted_amplitude(calls{c, 2}(grating(0.4 * ny), t), 0.4 * ny * 512 / n);
      left = 0;
      for f = linspace(1.6 * ny, 0.5, 120)
        left = max(left, departure(calls{c, 2}(grating(f), t)));
      end
      printf('   %10.4f %7.4f  ', kept, left);
    end
    printf('\n');
  end
  printf('\nAt t = 4 (new Nyquist 0.125): amplitude at f = 0.05, 0.20, 0.35\n');
  for c = 1:rows(calls)
    printf('%-18s', calls{c, 1});
    for f = [0.05 0.20 0.35]
      printf('  %7.4f', fitted_amplitude(calls{c, 2}(grating(f), 4), f * 512 / 128));
    end
    printf('\n');
  end

  printf('\nNatural picture 1024 x 1024 shrunk along both axes: SNR (dB) against the FFT ideal\n');
  P = make_natural_picture(1024);
  for s = [3 7.5]
    n = floor(1024 / s);
    ideal = band_limited(P, s, n);
    ours = projwarp(single(P), [0 0; 1024 0; 0 1024], [n n], 'Antialias', true);
    plain = projwarp(single(P), [0 0; 1024 0; 0 1024], [n n]);
    printf('  s = %-4g projwarp %6.2f   with Antialias %6.2f', s, snr(plain, ideal), snr(ours, ideal));
    if have_imresize
      printf('   imresize bicubic %6.2f', snr(imresize(P, [n n], 'bicubic'), ideal));
    end
    printf('\n');
  end

  printf('\nTurned by 30 degrees and shrunk by s: kept at 0.4 Ny, most left from 1.6 Ny to 0.5\n');
  N = 512;
  [X, Y] = meshgrid(0:N - 1, 0:N - 1);
  turn = [cosd(30) -sind(30); sind(30) cosd(30)];
  for s = [2 3 4 7.5]
    n = floor(0.95 * N / (s * sqrt(2)));
    P = (N / 2 + s * turn * ([0 0; n 0; 0 n]' - n / 2))';
    [xo, yo] = meshgrid((0:n - 1) + 0.5, (0:n - 1) + 0.5);
    at = N / 2 + s * (turn(2, 1) * (xo - n / 2) + turn(2, 2) * (yo - n / 2)) - 0.5;
    inside = false(n);
    inside(ceil(0.15 * n):n - ceil(0.15 * n), ceil(0.15 * n) + 1:n - ceil(0.15 * n)) = true;
    for antialias = [false true]
      shrink = @(f) projwarp(single(100 + 50 * cos(2 * pi * f * Y)), P, [n n], 'Antialias', antialias);
      [kept, left] = band_figures(shrink, at, inside, 0.5 / s, 0.5 / s);
      printf('  s = %-4g %-10s kept %7.4f   left %7.4f\n', s, ifelse_text(antialias), kept, left);
    end
  end

  printf('\nKeystone 1 to 4 onto 256 x 256, in windows of rows: kept at 0.4 Ny, most left from 1.6 Ny to 0.5\n');
  n = 256;
  W = 4 * n + 64;
  H = n + 32;
  P = [W / 2 - n / 2, 16; W / 2 + n / 2, 16; W / 2 - 2 * n, 16 + n; W / 2 + 2 * n, 16 + n];
  [X, Y] = meshgrid(0:W - 1, 0:H - 1);
  [xo, yo] = meshgrid((0:n - 1) + 0.5, (0:n - 1) + 0.5);
  w = @(row) 1 - 0.75 * (row - 0.5) / n;
  at = {W / 2 + (xo - n / 2) ./ w(yo + 0.5) - 0.5, 16 + 0.25 * yo ./ w(yo + 0.5) - 0.5};
  gratings = {X, Y};
  shrinks = {@(row) 1 ./ w(row), @(row) 0.25 ./ w(row) .^ 2};
  for rows_of = {150:170, 205:225, 240:256}
    r = rows_of{1};
    inside = false(n);
    inside(r, 49:n - 48) = true;
    for axis = 1:2
      s = shrinks{axis}(r);
      if max(s) <= 1.6
        continue;
      end
      for antialias = [false true]
        shrink = @(f) projwarp(single(100 + 50 * cos(2 * pi * f * gratings{axis})), P, [n n], ...
                               'Antialias', antialias, 'Boundary', 'symmetric');
        [kept, left] = band_figures(shrink, at{axis}, inside, 0.5 / max(s), 0.5 / min(s));
        printf('  rows %3d..%3d along %s, shrink %.2f..%.2f %-10s kept %7.4f   left %7.4f\n', r(1), r(end), ...
               'xy'(axis), min(s), max(s), ifelse_text(antialias), kept, left);
      end
    end
  end

  printf('\nWhy not a Gaussian footprint or a factor-2 pyramid\n');
  % A Gaussian of sigma s keeps exp(-2 pi^2 sigma^2 f^2) of f.
  sigma_pass = sqrt(-log(0.97) / (2 * pi ^ 2 * 0.2 ^ 2));
  sigma_stop = sqrt(-log(0.01) / (2 * pi ^ 2 * 0.8 ^ 2));
  printf('  Gaussian: >= 0.97 at 0.4 Ny needs sigma <= %.3f s; <= 0.01 at 1.6 Ny needs sigma >= %.3f s\n', ...
         sigma_pass, sigma_stop);
  printf('  pyramid at s = 3: level 1 (Nyquist 0.25) must stop from %.3f cycles per pixel\n', 1.6 * 0.5 / 3);

  printf('\nTime at 2048 x 2048, single thread (median of 7 calls, ms)\n');
  I = single(rand(2048) * 255);
  % A turn by 30 degrees about the centre, shrunk by 3, and a keystone whose
  % top row reads 512 columns, its bottom row all 2048.
  T = (1024 + 3 * turn * ([0 0; 482 0; 0 482]' - 241))';
  K = [768 768; 1280 768; 0 1280; 2048 1280];
  cases = {
    'tiltwarp t = 2', @() tiltwarp(I, 2), @() tiltwarp(I, 2, 'Antialias', true)
    'tiltwarp t = 4', @() tiltwarp(I, 4), @() tiltwarp(I, 4, 'Antialias', true)
    'projwarp 1/3 both axes', @() projwarp(I, [0 0; 2048 0; 0 2048], [682 682]), ...
                              @() projwarp(I, [0 0; 2048 0; 0 2048], [682 682], 'Antialias', true)
    'projwarp turned 30, by 3', @() projwarp(I, T, [482 482]), @() projwarp(I, T, [482 482], 'Antialias', true)
    'projwarp keystone 1 to 4', @() projwarp(I, K, [512 512]), @() projwarp(I, K, [512 512], 'Antialias', true)
  };
  for k = 1:rows(cases)
    plain = median_time(cases{k, 2});
    with = median_time(cases{k, 3});
    printf('  %-24s plain %8.1f   Antialias %8.1f   ratio %5.2f\n', cases{k, 1}, plain, with, with / plain);
  end
end

% The sampled line in the middle of a 16-column result, away from the edges.
function v = middle(J)
  n = rows(J);
  m = max(3, ceil(0.15 * n));
  v = double(J(m:n - m, 8));
end

function a = fitted_amplitude(J, g)
  v = middle(J);
  t = (0:numel(v) - 1)';
  c = [ones(size(t)) cos(2 * pi * g * t) sin(2 * pi * g * t)] \ v;
  a = hypot(c(2), c(3)) / 50;
end

function a = departure(J)
  a = max(abs(middle(J) - 100)) / 50;
end

% The picture cut at 1 / (2 s) cycles per pixel by the FFT (periodic, so
% the comparison keeps to the inside), then evaluated where the frame
% samples: output pixel j at input position (j + 0.5) N / n - 0.5, the cut
% at the result's own Nyquist frequency, n / (2 N).
function J = band_limited(P, s, n)
  N = rows(P);
  f = [0:floor(N / 2), -ceil(N / 2) + 1:-1]' / N;
  keep = abs(f) <= 0.5 * n / N;
  F = fft2(P) .* (keep * keep');
  pos = ((0:n - 1)' + 0.5) * N / n - 0.5;
  % Exact evaluation of the trigonometric polynomial at the positions.
  E = exp(2i * pi * pos * f(keep)') / N;
  J = real(E * F(keep, keep) * E.');
end

function r = snr(J, ideal)
  n = rows(ideal);
  m = ceil(0.1 * n);
  d = double(J(m:n - m, m:n - m)) - ideal(m:n - m, m:n - m);
  s = ideal(m:n - m, m:n - m);
  r = 10 * log10(sum((s(:) - mean(s(:))) .^ 2) / sum(d(:) .^ 2));
end

function ms = median_time(call)
  call();
  times = zeros(1, 7);
  for k = 1:7
    start = tic;
    call();
    times(k) = toc(start) * 1000;
  end
  ms = median(times);
end

% Kept at 0.4 times pass_nyquist (fitted against the grating's phase at each
% pixel's input position `at`) and most left from 1.6 times stop_nyquist to
% 0.5 (NaN where that range is empty), over the pixels `inside`.
function [kept, left] = band_figures(shrink, at, inside, pass_nyquist, stop_nyquist)
  f = 0.4 * pass_nyquist;
  v = double(shrink(f))(inside);
  phase = 2 * pi * f * at(inside);
  c = [ones(size(v)) cos(phase) sin(phase)] \ v;
  kept = hypot(c(2), c(3)) / 50;
  left = NaN;
  if 1.6 * stop_nyquist >= 0.5
    return;
  end
  left = 0;
  for f = linspace(1.6 * stop_nyquist, 0.5, 40)
    J = shrink(f);
    left = max(left, max(abs(double(J(inside)) - 100)) / 50);
  end
end

function t = ifelse_text(antialias)
  t = 'plain';
  if antialias
    t = 'Antialias';
  end
end
