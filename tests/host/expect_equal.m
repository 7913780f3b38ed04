function expect_equal(actual, expected, what)
  % Same class, size and bits (NaNs in the same places).
  assert(strcmp(class(actual), class(expected)), '%s: class %s, expected %s', ...
         what, class(actual), class(expected));
  assert(isequal(size(actual), size(expected)), '%s: size %s, expected %s', ...
         what, mat2str(size(actual)), mat2str(size(expected)));
  differ = find(!(actual == expected | (isnan(actual) & isnan(expected))), 1);
  assert(isempty(differ), '%s: element %d is %.9g, expected %.9g', what, differ, ...
         actual(differ), expected(differ));
end
