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
%   3. Time at 2048 x 2048, single thread, median of 7 calls: tiltwarp at
%      t = 2 and 4 and an axis-aligned projwarp shrink by 3, with and
%      without, and the ratio.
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

  printf('\nTime at 2048 x 2048, single thread (median of 7 calls, ms)\n');
  I = single(rand(2048) * 255);
  cases = {
    'tiltwarp t = 2', @() tiltwarp(I, 2), @() tiltwarp(I, 2, 'Antialias', true)
    'tiltwarp t = 4', @() tiltwarp(I, 4), @() tiltwarp(I, 4, 'Antialias', true)
    'projwarp 1/3 both axes', @() projwarp(I, [0 0; 2048 0; 0 2048], [682 682]), ...
                              @() projwarp(I, [0 0; 2048 0; 0 2048], [682 682], 'Antialias', true)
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
