function image = test_image(rows, columns)
  % A single image of distinct-looking, finite, non-zero values in which a
  % transposed or scrambled reading shows: no two neighbours alike, no
  % symmetry between rows and columns.
  [c, r] = meshgrid(1:columns, 1:rows);
  image = single(mod(r * 7 + c * 13 + r .* c, 97) + 1 + r / 8);
end
