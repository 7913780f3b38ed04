function varargout = projwarp (varargin)
%PROJWARP  Warp an image through an affine or projective frame of three or four points.
%   B = PROJWARP(A, P, OUTSIZE) resamples image A into a result of OUTSIZE =
%   [rows cols] through the frame P: three points [x y] (one a row) give an
%   affine map (scaling, turning, shearing, shifting), four a projective one
%   (perspective, keystone). By default P holds where the result's corners
%   are read in A, and the interpolation is a cubic B-spline on exactly
%   prefiltered coefficients, with 0 outside A.
%
%   B = PROJWARP(A, P, OUTSIZE, NAME, VALUE, ...) sets the options below.
%
%   Arguments
%     A        real, full numeric or logical array: a matrix (M rows by N
%              columns) or an N-D array (M x N x K x ..., e.g. RGB), whose
%              M x N pages are each warped on their own. Classes single,
%              double, int8 ... uint64 and logical; anything other than
%              single is converted to single while it is read.
%              Octave's ranges (1:9), diagonal (eye(n)) and permutation
%              matrices, here and in every other argument, are read as
%              the full matrices they stand for.
%     P        real numeric 3 x 2 or 4 x 2 matrix of points [x y], one a
%              row, of any numeric class, taken as double and then single;
%              every value must be finite in single precision.
%     OUTSIZE  [rows cols] of the result: two non-negative whole numbers.
%
%   Options (names and text values ignore case and may be shortened)
%     'Frame'       'sampling'  the rows of P are where the result's corners
%                               (0, 0), (cols, 0), (0, rows) and, for a
%                               fourth row, (cols, rows) are read in A.
%                               Without a fourth row that corner is read at
%                               P(2,:) + P(3,:) - P(1,:). The default.
%                   'output'    the rows of P are where A's corners (0, 0),
%                               (N, 0), (0, M) and, for a fourth row,
%                               (N, M) land in the result; the map is
%                               inverted for every result pixel
%                               (TILTWARP's frame).
%     'Method'      'nearest', 'linear' (bilinear), 'keys' (Keys' cubic
%                   convolution) or 'spline' (B-spline, the default).
%     'Order'       3, 5, 7, 9 or 11: the B-spline's degree, default 3.
%                   Only with 'spline'.
%     'KeysA'       Keys' parameter a, a real scalar from -3 to 0, default
%                   -0.5 (Keys' own choice, third-order accurate); -0.75
%                   and -1 sharpen more. Only with 'keys'. Over that range
%                   the kernel is an interpolation kernel proper: its
%                   centre lobe falls steadily from 1 to 0 and its side
%                   lobes are never positive, so every weight is finite and
%                   at most 1 in size. Below -3 it peaks beside its centre,
%                   above 0 it changes sign inside its centre lobe, and far
%                   out its weights overflow single precision.
%     'Background'  finite real scalar, default 0: the value outside A
%                   under 'Boundary' 'fill'. ('B' alone is ambiguous:
%                   'Ba' or 'Bo'.)
%     'Antialias'   true or false (1 or 0), default false. With true,
%                   every axis the frame shrinks (s > 1 pixels of A per
%                   result pixel) is low-passed first, before the method
%                   samples A: a sinc cut off at the result's Nyquist
%                   frequency 1/(2s) cycles per pixel of A under a Kaiser
%                   window reaching 3 result pixels to either side, with A
%                   continued by 'Boundary' (under 'fill' by the
%                   background). A grating keeps over 99.8% of its
%                   amplitude up to 0.4 times the new Nyquist frequency
%                   and less than 0.3% is left from 1.6 times it on, for
%                   every s (imresize's bicubic: 97% and 3%). A frame
%                   that turns, shears or bends the axes (any other frame)
%                   is warped onto a grid k times finer than the result
%                   along each of its axes (k from the largest shrink s
%                   over the result: ceil(1.5 s + 0.8)), which is then
%                   low-passed along the result's axes (cut at 0.4 cycles
%                   per result pixel, so that the cut holds in every
%                   direction) and decimated: each result pixel is
%                   filtered over its own footprint in A, however the
%                   shrink varies across the result (keystones, rectified
%                   photos of a plane). A grating keeps over 97% of its
%                   amplitude at 0.4 times the local new Nyquist frequency
%                   and less than 1% is left from 1.6 times it on. It
%                   costs the warp of k_x * k_y samples per result pixel
%                   (made in bands of rows, each with its own k): 5 to 7
%                   times the plain call for shrinks of 3 to 4.
%                   A frame that would need k above 4096 is refused
%                   (projwarp:tooLarge). An
%                   axis the frame keeps or enlarges is left as it is, so a
%                   frame that shrinks nowhere gives the same bits as
%                   without. 'spline' and 'keys' then pass the band kept;
%                   'linear' blurs it between samples as it always does
%                   (cos(pi f) half-way), and 'nearest' picks samples of
%                   the filtered A. Turn it on when a frame shrinks A and A
%                   has fine detail or noise; it costs about 6 s
%                   multiply-adds per pixel of A and axis shrunk.
%     'Boundary'    how A is continued past its edges, drawn on a row
%                   a b c d (scipy.ndimage's mode; MATLAB's PADARRAY):
%                   'fill'       the background outside, and the spline
%                                coefficients 0 beyond the edge (the
%                                default; no scipy or PADARRAY match)
%                   'replicate'  a a a | a b c d | d d d  ('nearest';
%                                'replicate')
%                   'symmetric'  c b a | a b c d | d c b  ('reflect';
%                                'symmetric')
%                   'mirror'     d c b | a b c d | c b a  ('mirror'; no
%                                PADARRAY match)
%                   'circular'   b c d | a b c d | a b c  ('grid-wrap';
%                                'circular')
%                   With every mode but 'fill' each result pixel reads
%                   the continued image, however far outside A it lies,
%                   and the B-spline's prefilter is exact for that
%                   continuation, so the spline passes through every
%                   sample, A's edge samples included: a flat image
%                   stays flat and the identity frame gives A back, at
%                   every method and order. 'Background' is then used
%                   only where the frame gives no position (NaN), and for
%                   an empty A.
%     'Threads'     at most N threads of the call's own (see Threads).
%     'OutputClass' the class of B: 'single' (the default) or 'same', the
%                   class of A, which a uint8 picture comes back in, as
%                   from IMROTATE and IMWARP. An integer class takes each
%                   value rounded to the nearest integer, halves away from
%                   zero, and saturated to the class's range, NaN giving 0:
%                   what UINT8(B), INT16(B) ... give of the single result.
%                   double is the single result widened exactly (no more
%                   precision than single). logical is true where the
%                   single result is 0.5 or more (a one-bit unsigned
%                   integer under the same rule), so a logical A stays
%                   logical, as in IMROTATE and IMWARP. The result is made
%                   in its class a band of columns at a time, never whole
%                   in single: a uint8 B costs 1 byte a pixel, not 4.
%                   ('O' alone is ambiguous: 'Or' is the order.)
%
%   Result
%     B        real single array (or of A's class, with 'OutputClass',
%              'same') of OUTSIZE with the trailing dimensions of
%              A. An empty A gives OUTSIZE of background; an OUTSIZE with a
%              0 gives an empty result.
%
%   Coordinates
%     x runs along the columns (to the right) and y along the rows (down).
%     A spans 0..N by 0..M: pixel A(r, c) covers the unit square from
%     (c - 1, r - 1) to (c, r), and its value sits at its centre
%     (c - 0.5, r - 0.5). The result is laid out alike; in the 'sampling'
%     frame, each result pixel is read in A where the frame takes its
%     centre.
%     Worked example: P = [2 1; 6 1; 2 4] with OUTSIZE [3 4] reads the
%     window of A from (2, 1) to (6, 4). The result's pixel centres fall on
%     those of A(2:4, 3:6), so 'nearest' and 'linear' give A(2:4, 3:6)
%     exactly. P = [0 0; N 0; 0 M] with OUTSIZE [M N] is the identity.
%
%   What surprises people
%     [x y], not [row col]  P's first column is x (along the columns),
%                           its second y; corners are whole numbers,
%                           pixel centres half-integers.
%     Corner order          top-left, top-right, bottom-left, then
%                           bottom-right: a Z, not a ring.
%     The image moves       In the 'sampling' frame the points say where to
%     against the points    read: P moved 1 to the right shows A moved 1
%                           to the left.
%     Frames differ by      'output' maps the result's pixel corners onto
%     half a pixel          A's pixel centres, 'sampling' centres onto
%                           centres. They agree at scale 1 only: 1:4 to 8
%                           columns, linear, gives 0.75 1.25 ... 3.75 3 in
%                           'sampling' (like IMRESIZE) and 1 1.5 ... 4 2 in
%                           'output' (like TILTWARP).
%     Darker edges          Under the default 'Boundary' 'fill', every
%                           method but 'nearest' blends the background in
%                           along A's edges; Keys and the splines take it
%                           for the pixels outside A even at the identity,
%                           so with the default 0 a flat image comes out
%                           darker in its outer rows and columns (ONES
%                           gives 0.8333 at order 3), and positions even
%                           slightly outside A give the background. Any
%                           other 'Boundary' keeps the edges: a turned
%                           tile with 'circular' or 'symmetric' has no
%                           wedges.
%     NaN and Inf spread    One NaN reaches 1 result pixel with 'nearest',
%                           up to 4 with 'linear' and 16 with 'keys', and
%                           the whole page with 'spline' (the prefilter is
%                           recursive).
%     Options are checked   'Order' with a method other than 'spline', or
%                           'KeysA' with one other than 'keys', is refused,
%                           not ignored.
%     No antialiasing       A shrinking frame samples A, it does not
%     by default            average it: fine detail folds into false
%                           patterns unless 'Antialias' is on.
%     Long sides            Positions are single precision, which hold
%                           every pixel centre k + 0.5 only up to 2^23:
%                           an A with more than 8388608 rows or columns
%                           is refused (projwarp:tooLarge) unless A or
%                           the result is empty. The result's sides are
%                           not limited, but its own pixel centres are
%                           singles too: past 2^23 along a side they are
%                           rounded by up to 2^-24 of their index (half a
%                           pixel at 2^23, 64 at 2^30), harmless where a
%                           frame spreads few pixels of A over a long side
%                           (the last 63 rows of [2^31 - 1 1] from 8 rows
%                           read just past A's edge: background).
%     Degenerate frames     'output' refuses a frame it cannot invert,
%                           and a projective one that passes through
%                           infinity: its four points, taken as the ring
%                           p1, p2, p4, p3, must be the corners of a convex
%                           quadrilateral. (Result pixels beyond the
%                           horizon of such a frame take the background.)
%                           'sampling' takes any finite points (collinear
%                           ones read along a line; four that are an affine
%                           frame, P(4,:) = P(2,:) + P(3,:) - P(1,:), read
%                           what the first three read), but refuses four
%                           that describe no projective map, such as three
%                           on one line and the fourth off it.
%
%   Examples
%     A = single(magic(8));
%     B = projwarp(A, [0 0; 8 0; 0 8], [16 16]);     % twice the size
%
%     % A turn by 30 degrees about the centre, size kept, counterclockwise
%     % as IMROTATE turns (for 90 degrees and 'nearest': ROT90(A)).
%     [M, N, ~] = size(A);  o = [N M] / 2;  c = cosd(30);  s = sind(30);
%     P = ([0 0; N 0; 0 M] - o) * [c s; -s c] + o;
%     R = projwarp(A, P, [M N], 'Method', 'linear');
%
%     % Keystone correction: a sheet photographed from below shows its
%     % corners at q (top-left, top-right, bottom-left, bottom-right, in
%     % the photo's coordinates); reading the result's corners there makes
%     % it a rectangle of 420 x 594 again.
%     q = [60 40; 580 40; 0 470; 640 470];
%     C = projwarp(photo, q, [420 594]);
%     % The keystone itself: A's top edge pulled in by 15% on each side.
%     K = projwarp(A, [0.15*N 0; 0.85*N 0; 0 M; N M], [M N], 'Frame', 'output');
%
%   Threads
%     'Threads', N  the most threads the call starts of its own: a positive
%                   whole number, or 'auto' for the cores this process may
%                   run on (its affinity mask). Default 1: the call starts
%                   no thread. B is the same to the bit for every N: it is
%                   made in tiles of columns whose bounds depend on the
%                   sizes alone (the B-spline prefilter too, in bands of
%                   rows and strips of columns, 8 bytes per pixel of
%                   scratch). A call never starts more threads than it
%                   has tiles (at most about 10^6 pixels each), a small one
%                   starts none. Use it for one large image; for many
%                   images, PARCELLFUN (or PARFOR) over the images with the
%                   default keeps every core busy without sharing a call.
%     Ctrl-C        stops a call between tiles, within a fraction of a
%                   second, with projwarp:interrupted; nothing is kept.
%
%   Errors (identifiers)
%     projwarp:nargin       fewer than three inputs
%     projwarp:nargout      more than one output requested
%     projwarp:badImage     A complex, sparse, or not numeric or logical
%     projwarp:badPoints    P not a real, full numeric 3 x 2 or 4 x 2
%                           matrix, or a value not finite in single
%     projwarp:badSize      OUTSIZE not two non-negative whole numbers
%     projwarp:badOption    an unknown or empty name, a name without a
%                           value, a value the name does not take (a
%                           'KeysA' outside -3 to 0, a 'Threads' that is
%                           not a positive whole number or 'auto', an
%                           'Antialias' other than 1 or 0), or 'Order' or
%                           'KeysA' with another method
%     projwarp:badFrame     an 'output' frame that cannot be inverted
%                           (collinear corners, a frame too large or too
%                           small for single precision) or that passes
%                           through infinity (a fourth point that folds
%                           the frame or makes it non-convex); four
%                           'sampling' points that describe no map
%     projwarp:tooLarge     a dimension or element count of A or of the
%                           result beyond 2^31 - 1, or a side of A beyond
%                           2^23 = 8388608 pixels (see Long sides); with
%                           'Antialias', a frame that shrinks so much (or
%                           without bound) where A is read (under a mode:
%                           anywhere in the result) that its footprint
%                           grid would need k above 4096 or sides beyond
%                           2^23
%     projwarp:outOfMemory  not enough memory for the work buffers
%     Octave:bad-alloc      not the module's: Octave copies the array the
%                           module returns, and that copy can fail for want
%                           of memory after the module has succeeded (other
%                           hosts raise their own out-of-memory error)
%     projwarp:interrupted  Ctrl-C during the call (see Threads)
%     projwarp:internal     an unexpected failure of the module
%     projwarp:notBuilt     only this help file is on the path, not the
%                           compiled module (build it, see the README)
%
%   Tests: TEST PROJWARP runs the checks written at the end of this file.
%
%   Part of warpmodules, BSD-3-Clause licence.
%
%   See also TILTWARP, SPINWARP, IMWARP, IMTRANSFORM, INTERP2.

% This file carries the help. The compiled module of the same name
% (projwarp.mex, or the MATLAB module) sits beside it and is called in its
% place; this code runs only when the module has not been built.
  error ('projwarp:notBuilt', ...
         ['projwarp: the compiled module projwarp.%s is not on the path, only ' ...
          'its help file. Build it from the repository''s top with ' ...
          '"cmake -S . -B build && cmake --build build" and addpath(''build/mex''), ' ...
          'or install the Octave package: "bash scripts/make_octave_package.sh", ' ...
          'then pkg install with the archive it names and pkg load warpmodules.'], ...
         mexext ());
end

%!shared A, I
%! A = single (magic (6))(1:5, :) .* single (1:6);  # 5 x 6, distinct values
%! I = [0 0; 6 0; 0 5];                             # A's identity frame

%!test  # sizes: the result is OUTSIZE, with the trailing dimensions of A
%! assert (size (projwarp (A, I, [5 6])), [5 6]);
%! assert (size (projwarp (A, I, [9 2])), [9 2]);
%! assert (size (projwarp (A, I, [0 4])), [0 4]);
%! assert (size (projwarp (A, I, [3 0])), [3 0]);
%! assert (size (projwarp (cat (3, A, A), [I; 6 5], [2 3])), [2 3 2]);
%! assert (projwarp (zeros (0, 3), I, [2 2], "Background", 7), repmat (single (7), 2, 2));

%!test  # exact values: identity, window, shift, mirror, quarter turn
%! for m = {"nearest", "linear", "keys"}
%!   for f = {"sampling", "output"}
%!     assert (projwarp (A, I, [5 6], "Method", m{1}, "Frame", f{1}, "Background", 9), A);
%!   endfor
%! endfor
%! assert (projwarp (A, [2 1; 6 1; 2 4], [3 4], "Method", "nearest"), A(2:4, 3:6));
%! assert (projwarp (A, [1 0; 7 0; 1 5], [5 6], "Method", "linear", "Background", 9), ...
%!         [A(:, 2:end), repmat(single (9), 5, 1)]);
%! assert (projwarp (A, [6 0; 0 0; 6 5], [5 6], "Method", "nearest"), fliplr (A));
%! S = single (magic (6));
%! P = ([0 0; 6 0; 0 6] - 3) * [cosd(90) sind(90); -sind(90) cosd(90)] + 3;
%! assert (projwarp (S, P, [6 6], "Method", "nearest"), rot90 (S));

%!test  # frames: p4 = p2 + p3 - p1 is affine; the frames' half pixel; the tilt
%! Q = [1 0.5; 5 1; 0 4];
%! assert (projwarp (A, [Q; Q(2, :) + Q(3, :) - Q(1, :)], [4 7], "Order", 5), ...
%!         projwarp (A, Q, [4 7], "Order", 5));
%! assert (projwarp (single (1:4), [0 0; 4 0; 0 1], [1 8], "Method", "linear"), ...
%!         single ([0.75 1.25 1.75 2.25 2.75 3.25 3.75 3]));
%! assert (projwarp (single (1:4), [0 0; 8 0; 0 1], [1 8], "Method", "linear", "Frame", "output"), ...
%!         single ([1 1.5 2 2.5 3 3.5 4 2]));
%! assert (projwarp (A, [0 0; 6 0; 0 10], [10 6], "Frame", "output"), tiltwarp (A, 0.5));

%!test  # methods: defaults, each its own values, edges against the background
%! P = [0.3 0.2; 6.4 1.1; -0.5 5.2];
%! assert (projwarp (A, P, [7 4]), projwarp (A, P, [7 4], "Method", "spline", "Order", 3));
%! assert (projwarp (A, P, [7 4], "Method", "keys"), ...
%!         projwarp (A, P, [7 4], "Method", "keys", "KeysA", -0.5));
%! methods = {{"Method", "nearest"}, {"Method", "linear"}, {"Method", "keys"}, ...
%!            {"Order", 3}, {"Order", 5}, {"Order", 7}, {"Order", 9}, {"Order", 11}};
%! results = cellfun (@(m) projwarp (A, P, [7 4], m{:}), methods, "UniformOutput", false);
%! for k = 2:numel (results)
%!   assert (! isequal (results{k}, results{k - 1}));
%! endfor
%! F = repmat (single (5), 8, 10);
%! B = projwarp (F, [0 0; 10 0; 0 8], [8 10]);
%! assert (B(2:7, 2:9), F(2:7, 2:9), 1e-5);
%! assert (B(1, 2:9), repmat (single (25/6), 1, 8), 1e-5);
%! for order = 3:2:11
%!   assert (projwarp (F, [0 0; 10 0; 0 8], [8 10], "Order", order, "Background", 5), F, 2e-6);
%! endfor
%! for m = methods  # a column read just left of A is all background
%!   B = projwarp (F, [-0.51 0; 9.49 0; -0.51 8], [8 10], m{1}{:}, "Background", 2);
%!   assert (B(:, 1), repmat (single (2), 8, 1));
%! endfor

%!test  # boundary modes: the drawn continuation, flat stays flat, identity gives A back
%! r = single ([10 20 30 40]);
%! drawn = {"replicate", [10 10 10 10 10 20 30 40 40 40 40 40]; ...
%!          "symmetric", [40 30 20 10 10 20 30 40 40 30 20 10]; ...
%!          "mirror",    [30 40 30 20 10 20 30 40 30 20 10 20]; ...
%!          "circular",  [10 20 30 40 10 20 30 40 10 20 30 40]};
%! for k = 1:rows (drawn)
%!   for m = {"nearest", "linear"}
%!     assert (projwarp (r, [-4 0; 8 0; -4 1], [1 12], "Method", m{1}, "Boundary", drawn{k, 1}), ...
%!             single (drawn{k, 2}));
%!   endfor
%! endfor
%! F = repmat (single (5), 8, 10);
%! T = ([0 0; 10 0; 0 8] - [5 4]) * [cosd(30) sind(30); -sind(30) cosd(30)] * 1.7 + [5 4];
%! methods = {{"Method", "nearest"}, {"Method", "linear"}, {"Method", "keys"}, ...
%!            {"Order", 3}, {"Order", 5}, {"Order", 7}, {"Order", 9}, {"Order", 11}};
%! for b = {"replicate", "symmetric", "mirror", "circular"}
%!   for m = methods
%!     assert (projwarp (F, T, [9 11], m{1}{:}, "Boundary", b{1}), repmat (single (5), 9, 11), 8 * eps (single (5)));
%!     # orders 5 to 11 as their six-digit poles allow, edges as the middle: on
%!     # noise up to 3e-5 of the range at order 11 under 'fill' in A's middle too
%!     tol = 4 * eps (max (A(:))) + (numel (m{1}) == 2 && m{1}{2} > 3) * 4e-5 * max (A(:));
%!     assert (projwarp (A, I, [5 6], m{1}{:}, "Boundary", b{1}), A, tol);
%!   endfor
%! endfor
%! assert (projwarp (A, I, [5 6], "Boundary", "fill"), projwarp (A, I, [5 6]));
%! assert (projwarp (zeros (0, 3), I, [2 2], "Boundary", "circular", "Background", 7), repmat (single (7), 2, 2));
%!error <projwarp: the value of 'Boundary' must be 'fill', 'replicate', 'symmetric', 'mirror' or 'circular'> projwarp (A, I, [5 6], "Boundary", "wrap")
%!error <ambiguous> projwarp (A, I, [5 6], "B", 1)

%!test  # 'Antialias': a shrink averages stripes at A's Nyquist frequency; no shrink, no change
%! S = repmat (single ([0; 255]), 40, 6);
%! B = projwarp (S, [0 0; 6 0; 0 80], [40 6], "Antialias", true, "Boundary", "circular");
%! assert (B(:, 2:5), repmat (single (127.5), 40, 4), 0.05);
%! assert (projwarp (A, [0 0; 6 0; 0 5], [10 12], "Antialias", true), projwarp (A, [0 0; 6 0; 0 5], [10 12]));
%!test  # 'Antialias' on a turned frame: the same stripes average out too
%! T = repmat (single ([0; 255]), 60, 60);
%! B = projwarp (T, [10 10; 50 20; 0 50], [10 10], "Antialias", true, "Boundary", "circular");
%! assert (B, repmat (single (127.5), 10, 10), 0.1);
%!error <must be true or false> projwarp (A, I, [5 6], "Antialias", "on")

%!test  # one NaN: one pixel with nearest, the whole page with spline
%! N = ones (8, 8, "single");
%! N(4, 4) = NaN;
%! counts = cellfun (@(m) nnz (isnan (projwarp (N, [0 0; 8 0; 0 8], [8 8], "Method", m))), ...
%!                   {"nearest", "linear", "keys", "spline"});
%! assert (counts, [1 4 16 64]);

%!test  # names and text values ignore case and may be shortened
%! assert (projwarp (A, [0.5 0; 6 1; 0 5], [4 4], "meth", "KEY", "k", -0.75, "fr", "Out", "ba", 2), ...
%!         projwarp (A, [0.5 0; 6 1; 0 5], [4 4], "Method", "keys", "KeysA", -0.75, ...
%!                   "Frame", "output", "Background", 2));

%!test  # result single for every class; points and size of any real class
%! U = uint8 (magic (6));
%! P = [0.5 0; 6 1; 0 6];
%! expected = projwarp (single (U), P, [5 4], "Method", "keys");
%! for class_name = {"double", "uint8", "int16", "uint32", "int64"}
%!   B = projwarp (cast (U, class_name{1}), P, [5 4], "Method", "keys");
%!   assert (class (B), "single");
%!   assert (B, expected);
%! endfor
%! assert (projwarp (U > 20, P, [5 4]), projwarp (single (U > 20), P, [5 4]));
%! assert (projwarp (U, int16 ([0 0; 6 0; 0 6]), uint8 ([6 6]), "Method", "nearest"), single (U));

%!test  # pages warped on their own, trailing dimensions kept
%! P4 = cat (4, cat (3, A, 2 * A), cat (3, -A, flipud (A)));
%! Q = [0.5 0.5; 5 0; 1 5; 6 4];
%! B = projwarp (P4, Q, [3 4], "Method", "linear");
%! assert (size (B), [3 4 2 2]);
%! assert (B(:, :, 2, 1), projwarp (2 * A, Q, [3 4], "Method", "linear"));
%! assert (B(:, :, 2, 2), projwarp (flipud (A), Q, [3 4], "Method", "linear"));

%!test  # the help's turn example on an RGB picture: size kept, pages turned alone
%! RGB = cat (3, A, 2 * A, -A);
%! [M, N, ~] = size (RGB);  o = [N M] / 2;
%! for angle = [30 180]
%!   c = cosd (angle);  s = sind (angle);
%!   R = projwarp (RGB, ([0 0; N 0; 0 M] - o) * [c s; -s c] + o, [M N], "Method", "linear");
%!   assert (size (R), [5 6 3]);
%!   Q = ([0 0; 6 0; 0 5] - [3 2.5]) * [c s; -s c] + [3 2.5];
%!   assert (R(:, :, 3), projwarp (-A, Q, [5 6], "Method", "linear"));
%! endfor
%! assert (R, rot90 (RGB, 2));   # 180 degrees: every centre on a centre

%!test  # the help file without its module stops with projwarp:notBuilt
%! alone = tempname ();
%! mkdir (alone);
%! copyfile (file_in_loadpath ("projwarp.m"), alone);
%! start = pwd ();
%! cd (alone);  # the current folder comes before every folder of the path
%! rehash ();
%! unwind_protect
%!   assert (which ("projwarp"), fullfile (pwd (), "projwarp.m"));
%!   assert (! isempty (strfind (evalc ("help projwarp"), "PROJWARP  ")));
%!   message = "";
%!   try
%!     projwarp (A, I, [5 6]);
%!   catch failure
%!     assert (failure.identifier, "projwarp:notBuilt");
%!     message = failure.message;
%!   end_try_catch
%!   assert (! isempty (strfind (message, "cmake --build build")));
%!   assert (! isempty (strfind (message, "pkg install")));
%!   # it reads right wherever the file is: no build-time placeholder
%!   assert (isempty (regexp ([evalc("help projwarp"), message], "@[A-Z_]+@", "once")));
%! unwind_protect_cleanup
%!   cd (start);
%!   confirm_recursive_rmdir (false, "local");
%!   rmdir (alone, "s");
%!   rehash ();
%!   clear -f projwarp
%! end_unwind_protect

%!error id=projwarp:nargin projwarp ()
%!error id=projwarp:nargin projwarp (A, I)
%!error id=projwarp:nargout [B, C] = projwarp (A, I, [5 6]);
%!error id=projwarp:badImage projwarp (complex (A, A), I, [5 6])
%!error id=projwarp:badImage projwarp (sparse (double (A)), I, [5 6])
%!error id=projwarp:badImage projwarp ({A}, I, [5 6])
%!error id=projwarp:badPoints projwarp (A, I', [5 6])
%!error id=projwarp:badPoints projwarp (A, [I; 1 1; 2 2], [5 6])
%!error id=projwarp:badPoints projwarp (A, [I(1:2, :); NaN 0], [5 6])
%!error id=projwarp:badPoints projwarp (A, [I(1:2, :); 0 1e39], [5 6])
%!error id=projwarp:badPoints projwarp (A, I > 0, [5 6])
%!error id=projwarp:badSize projwarp (A, I, 5)
%!error id=projwarp:badSize projwarp (A, I, [-1 6])
%!error id=projwarp:badSize projwarp (A, I, [2.5 6])
%!error id=projwarp:badSize projwarp (A, I, "ab")
%!error id=projwarp:badOption projwarp (A, I, [5 6], "Method")
%!error id=projwarp:badOption projwarp (A, I, [5 6], "Colour", 1)
%!error id=projwarp:badOption projwarp (A, I, [5 6], "Method", "cubic")
%!error id=projwarp:badOption projwarp (A, I, [5 6], "Order", 4)
%!error id=projwarp:badOption projwarp (A, I, [5 6], "Method", "linear", "Order", 3)
%!error id=projwarp:badOption projwarp (A, I, [5 6], "KeysA", -0.75)
%!error id=projwarp:badOption projwarp (A, I, [5 6], "Background", NaN)
%!error id=projwarp:badOption projwarp (A, I, [5 6], "OutputClass", "int8")
%!error id=projwarp:badOption projwarp (A, I, [5 6], "O", 5)
%!error id=projwarp:badFrame projwarp (A, [0 0; 3 2; 6 4], [5 6], "Frame", "output")
%!error id=projwarp:badFrame projwarp (A, [I; 0 0], [5 6], "Frame", "output")
%!error <through infinity> projwarp (A, [0 0; 6 0; 6 5; 0 5], [5 6], "Frame", "output")
%!error id=projwarp:badFrame projwarp (A, [0 0; 3 2; 6 4; 0 5], [5 6])
%!error <from -3 to 0> projwarp (A, I, [5 6], "Method", "keys", "KeysA", 1e38)
%!error <is empty> projwarp (A, I, [5 6], "", 1)
%!test  # an affine four-point sampling frame on one line reads as its first three points
%! assert (projwarp (A, [0 0; 3 2; 6 4; 9 6], [5 6]), projwarp (A, [0 0; 3 2; 6 4], [5 6]));
%!error id=projwarp:tooLarge projwarp (A, I, [46341 46341])
%!error id=projwarp:tooLarge projwarp (A, I, [Inf 6])
%!error <8388608> projwarp (zeros (2^23 + 1, 1, "single"), I, [1 1])
%!error <^projwarp: > projwarp (A, I, [5 6], "Frame", 1)
%!error <'sampling' or 'output'> projwarp (A, I, [5 6], "Frame", "in")
%!test  # 'Threads' changes the threads, not the bits
%! B = single (mod ((1:500)' * (1:600), 251));
%! P = [10 -20; 610 40; -30 520];
%! assert (projwarp (B, P, [520 640], "Order", 7, "Threads", 3), projwarp (B, P, [520 640], "Order", 7));
%! assert (projwarp (B, P, [520 640], "Method", "keys", "Threads", "auto"), projwarp (B, P, [520 640], "Method", "keys"));
%!error id=projwarp:badOption projwarp (A, I, [5 6], "Threads", 0)
%!error id=projwarp:badOption projwarp (A, I, [5 6], "Threads", -Inf)
% projwarp:outOfMemory is checked by the project's tests under a limited
% address space, and projwarp:interrupted with Ctrl-C sent during a long
% call; projwarp:internal has no call that provokes it.
