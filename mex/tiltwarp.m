function varargout = tiltwarp (varargin)
%TILTWARP  Resize an image vertically: squeeze or stretch its rows by a tilt factor.
%   B = TILTWARP(A, T) resamples image A to the same number of columns and
%   to fix(rows * (1/T)) rows, with the reciprocal 1/T and the product
%   formed in single precision. T > 1 squeezes the image vertically, T < 1
%   stretches it. Interpolation is by cubic B-splines (order 3) on exactly
%   prefiltered coefficients; outside the image the background is 0.
%   B = TILTWARP(A, T, 'Antialias', true) low-passes the rows first where
%   T > 1 squeezes them, so that detail finer than the new row spacing
%   does not fold back as false stripes (moire, jagged edges).
%
%   B = TILTWARP(A, T, NAME, VALUE, ...) takes options after T ('Threads':
%   see Threads), read as
%   SPINWARP reads its own: names and values ignore case and may be
%   shortened where unambiguous ('o', 'sa', 'bo', 'sym'); of repeated ones
%   the last counts. TILTWARP(A, T) is TILTWARP(A, T, 'OutputClass',
%   'single', 'Boundary', 'fill').
%     'OutputClass', C  the class of B: 'single' (the default) or 'same', the
%                       class of A, which a uint8 picture comes back in, as
%                       from IMROTATE and IMWARP. An integer class takes each
%                       value rounded to the nearest integer, halves away from
%                       zero, and saturated to the class's range, NaN giving 0:
%                       what UINT8(B), INT16(B) ... give of the single result.
%                       double is the single result widened exactly (no more
%                       precision than single). logical is true where the
%                       single result is 0.5 or more (a one-bit unsigned
%                       integer under the same rule), so a logical A stays
%                       logical, as in IMROTATE and IMWARP. The result is made
%                       in its class a band of columns at a time, never whole
%                       in single: a uint8 B costs 1 byte a pixel, not 4.
%     'Boundary', MODE  how A is continued past its edges, drawn on a row
%                       a b c d (scipy.ndimage's mode; MATLAB's PADARRAY):
%                       'fill'       background 0 outside, the spline
%                                    coefficients 0 beyond the edge (the
%                                    default; no scipy or PADARRAY match)
%                       'replicate'  a a a | a b c d | d d d  ('nearest';
%                                    'replicate')
%                       'symmetric'  c b a | a b c d | d c b  ('reflect';
%                                    'symmetric')
%                       'mirror'     d c b | a b c d | c b a  ('mirror';
%                                    no PADARRAY match)
%                       'circular'   b c d | a b c d | a b c  ('grid-wrap';
%                                    'circular')
%                       With every mode but 'fill' the prefilter is exact
%                       for the continuation, so the spline passes through
%                       every sample, the edge ones included: a flat image
%                       stays flat, and T = 1 gives A back in its outer rows
%                       and columns as in its middle.
%     'Antialias', ON   true or false (1 or 0), default false. With true and
%                       T > 1 every column is filtered, before the spline
%                       samples it, by a sinc cut off at the new Nyquist
%                       frequency 1/(2T) cycles per row under a Kaiser window
%                       reaching 3 new rows to either side, A continued past
%                       its edges by 'Boundary': a grating keeps over 99.8%
%                       of its amplitude up to 0.4 times the new Nyquist
%                       frequency and less than 0.3% is left from 1.6 times
%                       it on, for every T (IMRESIZE's bicubic: 97% and 3%).
%                       Turn it on when T > 1 and A has fine detail or noise
%                       (photographs, text, textures, stripes) that would
%                       otherwise fold into false stripes (moire); leave it
%                       off to sample A's rows themselves. T <= 1 changes
%                       nothing either way: the same bits as without. It
%                       costs about 6 T multiply-adds per pixel of A, 4 to 6
%                       times the call without at T = 2 to 4.
%
%   Arguments
%     A   real, full numeric or logical array: a matrix (M rows by N
%         columns) or an N-D array (M x N x P x ..., e.g. RGB), whose
%         M x N pages are each resampled on their own. Classes single,
%         double, int8 ... uint64 and logical; anything other than single
%         is converted to single while it is copied. Octave's ranges
%         (1:9), diagonal (eye(n)) and permutation matrices are read as
%         the full matrices they stand for.
%     T   real numeric or logical scalar, converted to single. It must be
%         finite and positive (T = Inf would give no rows and is refused).
%
%   Result
%     B   real single array (or of A's class, with 'OutputClass', 'same')
%         of fix(M * (1/T)) rows by N columns, with the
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
%   What surprises people
%     T is a divisor      T is the reciprocal of IMRESIZE's scale:
%                         TILTWARP(A, 2) halves the rows, as
%                         IMRESIZE(A, [M/2 N]) would; TILTWARP(A, 0.5)
%                         doubles them. 9 rows by T = 0.3 give 30 rows.
%     No antialiasing     By default squeezing samples rows, it does not
%     by default          average them: rows 0, 255, 0, 255, ... at T = 2
%                         come out 0 below the first row (within 1e-4);
%                         the same stripes starting with 255 come out 255
%                         away from the edges. With 'Antialias' both come
%                         out 127.5 away from the edges.
%     NaN and Inf spread  One NaN or Inf in a page makes the whole page
%                         of B NaN: the prefilter is recursive, so every
%                         coefficient depends on every pixel of the page.
%     Long sides          Positions are single precision, which hold
%                         every pixel centre k + 0.5 only up to 2^23: an
%                         A with more than 8388608 rows or columns is
%                         refused (tiltwarp:tooLarge), unless B is empty.
%                         Counts themselves are exact: 0 x N gives 0 x N
%                         for any N.
%     Darker edges        On a flat image the outer rows and columns come
%                         out about a sixth darker (ONES gives 0.8333) and
%                         the corners about a third (0.6944), even at
%                         T = 1, because the spline sees 0 outside. Any
%                         'Boundary' but 'fill' keeps them.
%
%   Example
%     A = single(magic(8));
%     B = tiltwarp(A, 2);          % 4 x 8
%     C = tiltwarp(A, 0.5);        % 16 x 8
%     P = tiltwarp(imread('x.png'), 2, 'OutputClass', 'same');   % uint8
%
%   Threads
%     'Threads', N  the most threads the call starts of its own: a positive
%                   whole number, or 'auto' for the cores this process may
%                   run on (its affinity mask). Default 1: the call starts
%                   no thread. B is the same to the bit for every N: it is
%                   made in tiles of columns whose bounds depend on the
%                   sizes alone (the prefilter too, in bands of rows and
%                   strips of columns, 8 bytes per pixel of scratch). A call never starts more threads than it
%                   has tiles (at most about 10^6 pixels each), a small one
%                   starts none. Use it for one large image; for many
%                   images, PARCELLFUN (or PARFOR) over the images with the
%                   default keeps every core busy without sharing a call.
%     Ctrl-C        stops a call between tiles, within a fraction of a
%                   second, with tiltwarp:interrupted; nothing is kept.
%
%   Errors (identifiers)
%     tiltwarp:nargin       fewer than two inputs
%     tiltwarp:nargout      more than one output requested
%     tiltwarp:badImage     A complex, sparse, or not numeric or logical
%     tiltwarp:badTilt      T not a real scalar, or not finite and positive
%     tiltwarp:badOption    an input after T that is not 'OutputClass'
%                           followed by 'single' or 'same', 'Boundary'
%                           followed by one of its modes, 'Threads'
%                           followed by a positive whole number or 'auto',
%                           or 'Antialias' followed by true or false (1 or 0)
%     tiltwarp:tooLarge     a dimension or element count of A or B beyond
%                           2^31 - 1 (e.g. a very small T), or a side of A
%                           beyond 2^23 = 8388608 pixels (see Long sides)
%     tiltwarp:outOfMemory  not enough memory for the work buffers
%     Octave:bad-alloc      not the module's: Octave copies the array the
%                           module returns, and that copy can fail for want
%                           of memory after the module has succeeded (other
%                           hosts raise their own out-of-memory error)
%     tiltwarp:interrupted  Ctrl-C during the call (see Threads)
%     tiltwarp:internal     an unexpected failure of the module
%     tiltwarp:notBuilt     only this help file is on the path, not the
%                           compiled module (build it, see the README)
%
%   Tests: TEST TILTWARP runs the checks written at the end of this file.
%
%   Part of warpmodules, BSD-3-Clause licence.
%
%   See also SPINWARP, IMRESIZE.

% This file carries the help. The compiled module of the same name
% (tiltwarp.mex, or the MATLAB module) sits beside it and is called in its
% place; this code runs only when the module has not been built.
  error ('tiltwarp:notBuilt', ...
         ['tiltwarp: the compiled module tiltwarp.%s is not on the path, only ' ...
          'its help file. Build it from the repository''s top with ' ...
          '"cmake -S . -B build && cmake --build build" and addpath(''build/mex''), ' ...
          'or install the Octave package: "bash scripts/make_octave_package.sh", ' ...
          'then pkg install with the archive it names and pkg load warpmodules.'], ...
         mexext ());
end

%!shared A
%! A = single (magic (8));

%!test  # size rule: fix(rows * single(1/T)) rows, same columns
%! assert (size (tiltwarp (A, 2)), [4 8]);
%! assert (size (tiltwarp (A, 0.5)), [16 8]);
%! assert (size (tiltwarp (ones (9, 2), 0.3)), [30 2]);
%! assert (size (tiltwarp (A, 9)), [0 8]);
%! assert (size (tiltwarp (zeros (8, 0), 0.5)), [16 0]);
%! assert (size (tiltwarp (zeros (0, 3), 0.5)), [0 3]);

%!test  # rows 1, 3, 5, 7 sampled at T = 2; inner pixels keep A's values
%! B = tiltwarp (A, 2);
%! assert (B(2:3, 2:7), A([3 5], 2:7), 1e-4);
%! assert (tiltwarp (A, 1)(2:7, 2:7), A(2:7, 2:7), 1e-4);

%!test  # flat image: inside exactly kept, edges a sixth and corners a third darker
%! B = tiltwarp (ones (10, 10, "single"), 1);
%! assert (B(2:9, 2:9), ones (8, 8, "single"));
%! assert (B([1 10], 2:9), repmat (single (5/6), 2, 8), 1e-6);
%! assert (B(2:9, [1 10]), repmat (single (5/6), 8, 2), 1e-6);
%! assert (B([1 10], [1 10]), repmat (single (25/36), 2, 2), 1e-6);

%!test  # 'Boundary': the default is fill; the modes keep a flat image flat and A's edges
%! assert (tiltwarp (A, 2, "Boundary", "fill"), tiltwarp (A, 2));
%! F = repmat (single (7), 10, 9);
%! for m = {"replicate", "symmetric", "mirror", "circular"}
%!   for t = [0.37 1 2.5]
%!     B = tiltwarp (F, t, "Boundary", m{1});
%!     assert (B, repmat (single (7), rows (B), 9), 8 * eps (single (7)));
%!   endfor
%!   assert (tiltwarp (A, 1, "Boundary", m{1}), A, 4 * eps (single (64)));
%!   # the last of repeated ones counts; names and values shortened
%!   assert (tiltwarp (A, 0.6, "bo", "c", "BOUNDARY", m{1}(1:3)), tiltwarp (A, 0.6, "Boundary", m{1}));
%! endfor
%! assert (tiltwarp (A, 0.5, "Boundary", "symmetric"), ...
%!         projwarp (A, [0 0; 8 0; 0 16], [16 8], "Frame", "output", "Boundary", "symmetric"));

%!test  # no antialiasing: which stripes survive depends on their phase
%! B = tiltwarp (repmat (single ([0; 255]), 8, 6), 2);
%! assert (B(2:end, 2:5), zeros (7, 4, "single"), 1e-4);
%! B = tiltwarp (repmat (single ([255; 0]), 8, 6), 2);
%! assert (B(2:end, 2:5), repmat (single (255), 7, 4), 1e-4);

%!test  # 'Antialias': stripes at the input's Nyquist frequency average out
%! B = tiltwarp (repmat (single ([0; 255]), 40, 6), 2, 'Antialias', true);
%! assert (B(10:30, 2:5), repmat (single (127.5), 21, 4), 0.05);
%! assert (tiltwarp (A, 0.5, 'antialias', true), tiltwarp (A, 0.5));
%! assert (tiltwarp (A, 2, 'Antialias', false), tiltwarp (A, 2));
%! F = tiltwarp (100 * ones (40, 9, "single"), 3, 'Antialias', true, 'Boundary', 'replicate');
%! assert (F, repmat (single (100), 13, 9), 1e-3);
%!error <true or false> tiltwarp (A, 2, 'Antialias', 'yes')

%!test  # one NaN or Inf fills its page with NaN, and only its page
%! P = ones (8, 8, 2, "single");
%! P(4, 4, 1) = NaN;
%! B = tiltwarp (P, 2);
%! assert (all (isnan (B(:, :, 1))(:)));
%! assert (! any (isnan (B(:, :, 2))(:)));
%! P(4, 4, 1) = Inf;
%! assert (all (isnan (tiltwarp (P, 2)(:, :, 1))(:)));

%!test  # result single for every class; values taken as they are
%! U = uint8 (magic (6));
%! expected = tiltwarp (single (U), 0.75);
%! for class_name = {"double", "uint8", "int16", "uint32", "int64"}
%!   B = tiltwarp (cast (U, class_name{1}), 0.75);
%!   assert (class (B), "single");
%!   assert (B, expected);
%! endfor
%! assert (tiltwarp (U > 20, 0.75), tiltwarp (single (U > 20), 0.75));
%! assert (tiltwarp (single (U), uint8 (2)), tiltwarp (single (U), 2));

%!test  # 'OutputClass', 'same': the host's conversion of the single result
%! U = uint8 (magic (6) * 7);
%! B = tiltwarp (U, 0.75, "OutputClass", "same");
%! assert (class (B), "uint8");
%! assert (B, uint8 (tiltwarp (U, 0.75)));
%! assert (tiltwarp (int8 (U) - 100, 0.75, "out", "SAME"), int8 (tiltwarp (int8 (U) - 100, 0.75)));
%! assert (tiltwarp (U > 100, 2, "OutputClass", "same"), tiltwarp (U > 100, 2) >= 0.5);
%! assert (tiltwarp (double (U), 2, "OutputClass", "same"), double (tiltwarp (U, 2)));
%! assert (tiltwarp (U, 2, "OutputClass", "same", "OutputClass", "single"), tiltwarp (U, 2));

%!test  # pages resampled on their own, trailing dimensions kept
%! P = cat (4, cat (3, A, 2 * A), cat (3, -A, A'));
%! B = tiltwarp (P, 2);
%! assert (size (B), [4 8 2 2]);
%! assert (B(:, :, 2, 1), tiltwarp (2 * A, 2));
%! assert (B(:, :, 2, 2), tiltwarp (A', 2));

%!test  # the help file without its module stops with tiltwarp:notBuilt
%! alone = tempname ();
%! mkdir (alone);
%! copyfile (file_in_loadpath ("tiltwarp.m"), alone);
%! start = pwd ();
%! cd (alone);  # the current folder comes before every folder of the path
%! rehash ();
%! unwind_protect
%!   assert (which ("tiltwarp"), fullfile (pwd (), "tiltwarp.m"));
%!   assert (! isempty (strfind (evalc ("help tiltwarp"), "TILTWARP  ")));
%!   message = "";
%!   try
%!     tiltwarp (A, 2);
%!   catch failure
%!     assert (failure.identifier, "tiltwarp:notBuilt");
%!     message = failure.message;
%!   end_try_catch
%!   assert (! isempty (strfind (message, "cmake --build build")));
%!   assert (! isempty (strfind (message, "pkg install")));
%!   # it reads right wherever the file is: no build-time placeholder
%!   assert (isempty (regexp ([evalc("help tiltwarp"), message], "@[A-Z_]+@", "once")));
%! unwind_protect_cleanup
%!   cd (start);
%!   confirm_recursive_rmdir (false, "local");
%!   rmdir (alone, "s");
%!   rehash ();
%!   clear -f tiltwarp
%! end_unwind_protect

%!error id=tiltwarp:nargin tiltwarp ()
%!error id=tiltwarp:nargin tiltwarp (A)
%!error id=tiltwarp:badOption tiltwarp (A, 2, 3)
%!error id=tiltwarp:badOption tiltwarp (A, 2, "crop")
%!error id=tiltwarp:badOption tiltwarp (A, 2, "OutputClass")
%!error id=tiltwarp:badOption tiltwarp (A, 2, "OutputClass", "uint8")
%!error id=tiltwarp:badOption tiltwarp (A, 2, "Boundary")
%!error <'fill', 'replicate', 'symmetric', 'mirror' or 'circular'> tiltwarp (A, 2, "Boundary", "wrap")
%!error id=tiltwarp:nargout [B, C] = tiltwarp (A, 2);
%!error id=tiltwarp:badImage tiltwarp (complex (A, A), 2)
%!error id=tiltwarp:badImage tiltwarp (sparse (double (A)), 2)
%!error id=tiltwarp:badImage tiltwarp ("text", 2)
%!error id=tiltwarp:badImage tiltwarp ({A}, 2)
%!error id=tiltwarp:badTilt tiltwarp (A, [2 3])
%!error id=tiltwarp:badTilt tiltwarp (A, 0)
%!error id=tiltwarp:badTilt tiltwarp (A, -1)
%!error id=tiltwarp:badTilt tiltwarp (A, NaN)
%!error id=tiltwarp:badTilt tiltwarp (A, Inf)
%!error id=tiltwarp:badTilt tiltwarp (A, 2i)
%!error id=tiltwarp:badTilt tiltwarp (A, 1e-50)
%!error id=tiltwarp:tooLarge tiltwarp (A, 1e-9)
%!error <8388608> tiltwarp (ones (1, 2^23 + 1, "single"), 1)
%!error <^tiltwarp: > tiltwarp (A, "a")
%!error <finite and positive> tiltwarp (A, -2)
%!test  # 'Threads' changes the threads, not the bits
%! B = single (mod ((1:700)' * (1:400), 251));
%! assert (tiltwarp (B, 0.5, "Threads", 3), tiltwarp (B, 0.5));
%! assert (tiltwarp (B, 2, "threads", "auto"), tiltwarp (B, 2));
%!error id=tiltwarp:badOption tiltwarp (A, 2, "Threads", 0)
%!error id=tiltwarp:badOption tiltwarp (A, 2, "Threads", 1.5)
% tiltwarp:outOfMemory is checked by the project's tests under a limited
% address space, and tiltwarp:interrupted with Ctrl-C sent during a long
% call; tiltwarp:internal has no call that provokes it.
