function I = make_test_chart(rows, cols)
% MAKE_TEST_CHART  Colour test chart for the demo, as a uint8 RGB image.
%   I = make_test_chart() gives a 180 x 240 x 3 uint8 chart; make_test_chart(ROWS, COLS)
%   another size. It holds a grid, rings, a disc, a grey ramp, a colour wash and a marker
%   in each corner, so a squeeze, a stretch or a turn (and its direction) can be read off
%   the result at a glance, and every colour plane differs from the others.
%
%   The chart is not square on purpose: a turn by 90 degrees must swap rows and columns.

  if nargin < 1, rows = 180; end
  if nargin < 2, cols = round(rows * 4 / 3); end
  [x, y] = meshgrid(0:cols - 1, 0:rows - 1);

  % Soft colour wash: red grows to the right, blue grows downwards.
  r = 150 + 80 * x / max(cols - 1, 1);
  g = 200 + 0 * x;
  b = 150 + 80 * y / max(rows - 1, 1);

  function paint(mask, rgb)
    r(mask) = rgb(1); g(mask) = rgb(2); b(mask) = rgb(3);
  end

  % Grid every 20 pixels, one pixel wide, with a heavier frame at the border.
  step = 20;
  paint(mod(x, step) == 0 | mod(y, step) == 0, [70 70 70]);
  paint(x < 2 | y < 2 | x > cols - 3 | y > rows - 3, [0 0 0]);

  % Grey ramp across the lower part: a smooth gradient shows interpolation well.
  band = y >= round(0.78 * rows) & y < round(0.90 * rows) & x >= 10 & x < cols - 10;
  ramp = 255 * (x - 10) / max(cols - 21, 1);
  r(band) = ramp(band); g(band) = ramp(band); b(band) = ramp(band);

  % Rings and a disc: curves show the squeeze and any jaggedness of a turn.
  d1 = hypot(x - 0.30 * cols, y - 0.40 * rows);
  paint(abs(d1 - 0.25 * rows) < 2.5, [200 20 20]);
  paint(abs(d1 - 0.12 * rows) < 1.5, [20 20 200]);
  d2 = hypot(x - 0.70 * cols, y - 0.42 * rows);
  paint(d2 < 0.17 * rows, [20 150 40]);

  % Upward arrow right of the disc: the chart's "up" stays obvious after a turn.
  ax = round(0.90 * cols);
  top = round(0.12 * rows); mid = round(0.28 * rows); bot = round(0.62 * rows);
  half = max(round(0.05 * cols), 2);
  head = y >= top & y < mid & abs(x - ax) <= half * (y - top) / max(mid - top, 1);
  shaft = y >= mid & y <= bot & abs(x - ax) <= max(round(half / 3), 1);
  paint(head | shaft, [10 10 10]);

  % Corner markers, one colour each: top-left red, top-right green, bottom-left blue,
  % bottom-right yellow.
  m = max(round(0.08 * rows), 3);
  paint(x >= 4 & x < 4 + m & y >= 4 & y < 4 + m, [230 0 0]);
  paint(x >= cols - 4 - m & x < cols - 4 & y >= 4 & y < 4 + m, [0 180 0]);
  paint(x >= 4 & x < 4 + m & y >= rows - 4 - m & y < rows - 4, [0 0 230]);
  paint(x >= cols - 4 - m & x < cols - 4 & y >= rows - 4 - m & y < rows - 4, [240 220 0]);

  I = uint8(cat(3, r, g, b));
end
