function I = make_natural_picture(n)
% MAKE_NATURAL_PICTURE  A reproducible n x n grey picture with the statistics of a photograph.
%   I = make_natural_picture(N) gives an N x N double image on 0..255: a random field whose
%   amplitude falls as 1/f (the spectrum of natural scenes), rolled off towards the Nyquist
%   frequency as a lens and sensor would, with a few soft-edged discs and bars laid over it
%   as objects. The random numbers come from a fixed seed, so every run gets the same picture.

  if nargin < 1, n = 256; end
  saved = randn('state');
  randn('state', 20261221);
  noise = randn(n) + 1i * randn(n);
  randn('state', saved);

  f = [0:floor(n / 2), -ceil(n / 2) + 1:-1] / n;      % cycles per pixel, FFT order
  [fx, fy] = meshgrid(f, f);
  radius = max(hypot(fx, fy), 1 / n);
  amplitude = (1 ./ radius) .* exp(-(radius / 0.32) .^ 2);
  field = real(ifft2(noise .* amplitude));
  field = (field - mean(field(:))) / std(field(:));

  [x, y] = meshgrid(0:n - 1, 0:n - 1);
  soft = @(d) 1 ./ (1 + exp(-d / 0.7));                % an edge about two pixels wide
  objects = 0 * x;
  objects = objects + 1.2 * soft(0.18 * n - hypot(x - 0.35 * n, y - 0.40 * n));
  objects = objects - 0.9 * soft(0.10 * n - hypot(x - 0.66 * n, y - 0.62 * n));
  objects = objects + 0.7 * soft(0.04 * n - abs((x - 0.5 * n) * 0.8 + (y - 0.5 * n) * 0.6));

  I = 120 + 28 * field + 45 * objects;
  I = min(max(I, 0), 255);
end
