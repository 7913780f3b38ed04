%TILTWARP  Squeeze or stretch an image vertically by a tilt factor.
%   B = TILTWARP(A, T) resamples image A to the same number of columns and
%   to fix(rows * (1/T)) rows, with the reciprocal 1/T and the product
%   formed in single precision. T > 1 squeezes the image vertically, T < 1
%   stretches it. Interpolation is by cubic B-splines (order 3) on exactly
%   prefiltered coefficients; outside the image the background is 0.
%
%   Arguments
%     A   real, full numeric or logical array: a matrix (M rows by N
%         columns) or an N-D array (M x N x P x ..., e.g. RGB), whose
%         M x N pages are each resampled on their own. Classes single,
%         double, int8 ... uint64 and logical; anything other than single
%         is converted to single while it is copied.
%     T   real numeric or logical scalar, converted to single. It must be
%         finite and positive (T = Inf would give no rows and is refused).
%
%   Result
%     B   real single array of fix(M * (1/T)) rows by N columns, with the
%         trailing dimensions of A. A T larger than the number of rows gives
%         an empty 0 x N result; an A with no columns gives fix(M * (1/T))
%         x 0, one with no rows 0 x N.
%
%   Grid
%     Pixel (x, y) is A(y + 1, x + 1) and covers the unit square from
%     (x, y) to (x + 1, y + 1); its value sits at its centre (x + 0.5,
%     y + 0.5). The output rows are spread evenly over the input: output
%     row y samples input row position y * M / rows(B) + 0.5, so for
%     T = 2 on 8 rows the result's rows sample the centres of rows 1, 3, 5
%     and 7 of A. Values at the centres equal A up to rounding, except in
%     the first and last rows and columns, where the background 0 enters
%     the spline sum.
%
%   Example
%     A = single(magic(8));
%     B = tiltwarp(A, 2);          % 4 x 8
%     C = tiltwarp(A, 0.5);        % 16 x 8
%
%   Errors (identifiers)
%     tiltwarp:nargin       not exactly two inputs
%     tiltwarp:nargout      more than one output requested
%     tiltwarp:badImage     A complex, sparse, or not numeric or logical
%     tiltwarp:badTilt      T not a real scalar, or not finite and positive
%     tiltwarp:tooLarge     a dimension or element count of A or B beyond
%                           2^31 - 1 (e.g. a very small T)
%     tiltwarp:outOfMemory  not enough memory for the work buffers
%     tiltwarp:internal     an unexpected failure of the module
%
%   See also SPINWARP.
