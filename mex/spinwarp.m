function varargout = spinwarp (varargin)
%SPINWARP  Rotate an image by an angle onto a canvas that holds all of it.
%   B = SPINWARP(A, ANGLE) turns image A by ANGLE degrees counterclockwise,
%   as IMROTATE does, with bilinear interpolation. The canvas is just large
%   enough to hold the four turned corners: their bounding box in whole
%   pixels. Canvas pixels whose neighbours lie outside A take the
%   background grey 128 (mid-grey for uint8 images), blended with the
%   image along its edges.
%
%   B = SPINWARP(A, ANGLE, OPTION, ...) takes options after the angle, in
%   any order and combination; names are matched ignoring case and may be
%   shortened where unambiguous ('cr', 'back'). Of options that conflict
%   or repeat, the last one counts.
%     'crop'           B keeps A's size: A turned about its centre, cut to
%                      its own frame, as IMROTATE(A, ANGLE, 'bilinear',
%                      'crop') does.
%     'loose'          the canvas that holds the whole turned image (the
%                      default).
%     'Background', V  the value of canvas pixels outside A, a finite real
%                      scalar of any numeric or logical class, converted
%                      to single (default 128). IMROTATE fills with 0: give
%                      'Background', 0 for its look.
%     'Threads', N     at most N threads of the call's own (see Threads).
%     'OutputClass', C the class of B: 'single' (the default) or 'same', the
%                      class of A, which a uint8 picture comes back in, as
%                      from IMROTATE and IMWARP. An integer class takes each
%                      value rounded to the nearest integer, halves away from
%                      zero, and saturated to the class's range, NaN giving 0:
%                      what UINT8(B), INT16(B) ... give of the single result.
%                      double is the single result widened exactly (no more
%                      precision than single). logical is true where the
%                      single result is 0.5 or more (a one-bit unsigned
%                      integer under the same rule), so a logical A stays
%                      logical, as in IMROTATE and IMWARP. The result is made
%                      in its class a band of columns at a time, never whole
%                      in single: a uint8 B costs 1 byte a pixel, not 4.
%                      The background is converted with the image: 128
%                      is true in a logical B and 127 in an int8 one.
%
%   Arguments
%     A      real, full numeric or logical array: a matrix (M rows by N
%            columns) or an N-D array (M x N x P x ..., e.g. RGB), whose
%            M x N pages are each turned on their own. Classes single,
%            double, int8 ... uint64 and logical; anything other than
%            single is converted to single while it is copied.
%            Octave's ranges (1:9), diagonal (eye(n)) and permutation
%            matrices are read as the full matrices they stand for.
%     ANGLE  real numeric or logical scalar in degrees, converted to
%            single. It must be finite.
%
%   Result
%     B      real single array (or of A's class, with 'OutputClass',
%            'same') with the trailing dimensions of A. Its
%            pages hold the turned image on the canvas. With 'crop' each
%            page has A's page size (an empty A gives an empty B). On the
%            default canvas, ANGLE = 0 gives A's size and values; 90 gives
%            N x M (equal to ROT90(A) for non-zero values); 45 on 5 x 5
%            gives 6 x 6. The cosine and sine
%            are not snapped, so at angles such as 180, 270 or 360 the
%            canvas may gain a row or column of background, and pixels of
%            value 0 beside others may come out as tiny non-zero values. A
%            0 x 0 image turned by 0 gives 2 x 2 of 128.
%
%   Grid
%     Pixel (x, y) is A(y + 1, x + 1); its value sits at the integer point
%     (x, y), with x to the right and y down. The canvas spans the whole
%     points between the floors of the turned corners' coordinates.
%
%   What surprises people
%     270 and 360 degrees  For most sizes the canvas gains a row or column
%                          of background (5 x 5 by 270 gives 6 x 5, by 360
%                          gives 5 x 6): the cosine and sine are rounded to
%                          single, not snapped to 0 and 1. Some sizes gain
%                          one at 180 too.
%     45 degrees           5 x 5 gives 6 x 6, and 512 x 512 gives 724 x 723
%                          where IMROTATE gives 724 x 724: the canvas is
%                          the box of the turned pixel points (see Grid),
%                          in whole pixels.
%     Empty images         An empty A gives background, not an empty
%                          result: 0 x 0 turned by 0 is 2 x 2 of 128
%                          (with 'crop', an empty result).
%     Long sides           Positions are single precision, which hold
%                          every whole coordinate only up to 2^24: an A
%                          with more than 16777217 (2^24 + 1) rows or
%                          columns is refused (spinwarp:tooLarge), an
%                          empty one too, since its canvas comes from the
%                          same corners (with 'crop' an empty A keeps its
%                          size).
%     Background 128       The default suits uint8 images; for an image
%                          on 0..1 or a uint16 one, give 'Background'.
%     NaN and Inf          One NaN or Inf reaches only the few canvas
%                          pixels that blend it (3 to 5 of them), as NaN
%                          or Inf; the rest of B is untouched.
%
%   Examples
%     A = uint8(repmat(0:4:252, 48, 1));  % 48 x 64 ramp; or imread(file)
%     B = spinwarp(A, 30);         % single, turned 30 degrees, grey 128 around
%     imshow(uint8(B));
%     C = spinwarp(A, 30, 'crop'); % 48 x 64, as imrotate(A, 30, 'bilinear', 'crop')
%     D = spinwarp(A, 30, 'crop', 'Background', 0);   % black corners
%     E = spinwarp(im2double(A), -15, 'Background', 1);  % white on 0..1
%
%   Threads
%     'Threads', N  the most threads the call starts of its own: a positive
%                   whole number, or 'auto' for the cores this process may
%                   run on (its affinity mask). Default 1: the call starts
%                   no thread. B is the same to the bit for every N: it is
%                   made in tiles of columns whose bounds depend on the
%                   sizes alone. A call never starts more threads than it
%                   has tiles (at most about 10^6 pixels each), a small one
%                   starts none. Use it for one large image; for many
%                   images, PARCELLFUN (or PARFOR) over the images with the
%                   default keeps every core busy without sharing a call.
%     Ctrl-C        stops a call between tiles, within a fraction of a
%                   second, with spinwarp:interrupted; nothing is kept.
%
%   Errors (identifiers)
%     spinwarp:nargin       fewer than two inputs
%     spinwarp:nargout      more than one output requested
%     spinwarp:badImage     A complex, sparse, or not numeric or logical
%     spinwarp:badAngle     ANGLE not a real scalar, or not finite
%     spinwarp:badOption    an input after ANGLE that is not 'crop',
%                           'loose', 'Background' followed by a finite
%                           real scalar, 'OutputClass' followed by
%                           'single' or 'same', or 'Threads' followed by a
%                           positive whole number or 'auto'
%     spinwarp:tooLarge     a dimension or element count of A or of the
%                           canvas beyond 2^31 - 1, or a side of A beyond
%                           2^24 + 1 = 16777217 pixels (see Long sides)
%     spinwarp:outOfMemory  not enough memory for the work buffers
%     Octave:bad-alloc      not the module's: Octave copies the array the
%                           module returns, and that copy can fail for want
%                           of memory after the module has succeeded (e.g.
%                           the 1.1 GB result of a 4096 x 4096 x 8 uint16
%                           image turned by 45 degrees, under a ulimit -v
%                           of a few GB); other hosts raise their own
%                           out-of-memory error
%     spinwarp:interrupted  Ctrl-C during the call (see Threads)
%     spinwarp:internal     an unexpected failure of the module
%     spinwarp:notBuilt     only this help file is on the path, not the
%                           compiled module (build it, see the README)
%
%   Tests: TEST SPINWARP runs the checks written at the end of this file.
%
%   Part of warpmodules, BSD-3-Clause licence.
%
%   See also TILTWARP, IMROTATE, ROT90.

% This file carries the help. The compiled module of the same name
% (spinwarp.mex, or the MATLAB module) sits beside it and is called in its
% place; this code runs only when the module has not been built.
  error ('spinwarp:notBuilt', ...
         ['spinwarp: the compiled module spinwarp.%s is not on the path, only ' ...
          'its help file. Build it from the repository''s top with ' ...
          '"cmake -S . -B build && cmake --build build" and addpath(''build/mex''), ' ...
          'or install the Octave package: "bash scripts/make_octave_package.sh", ' ...
          'then pkg install with the archive it names and pkg load warpmodules.'], ...
         mexext ());
end

%!shared A
%! A = single (magic (5));

%!test  # canvas sizes, including the ones that surprise
%! assert (size (spinwarp (A, 0)), [5 5]);
%! assert (size (spinwarp (ones (4, 6), 90)), [6 4]);
%! assert (size (spinwarp (A, 45)), [6 6]);
%! assert (size (spinwarp (A, 270)), [6 5]);
%! assert (size (spinwarp (A, 360)), [5 6]);
%! assert (size (spinwarp (ones (4, 6), 30)), [6 6]);
%! assert (size (spinwarp (zeros (512, 512, "single"), 45)), [724 723]);  # imrotate: 724 x 724

%!test  # exact values at 0, 90, 270 and 360 degrees
%! assert (spinwarp (A, 0), A);
%! assert (spinwarp (A, 90), rot90 (A));
%! assert (spinwarp (A, 270), [repmat(single (128), 1, 5); rot90(A, 3)]);
%! assert (spinwarp (A, 360), [repmat(single (128), 5, 1), A]);

%!test  # background 128 around the turned image, the image's value inside
%! B = spinwarp (repmat (single (7), 9, 9), 30);
%! assert (B([1 end], [1 end]), repmat (single (128), 2, 2));
%! c = ceil (size (B) / 2);
%! assert (B(c(1) + (-2:2), c(2) + (-2:2)), repmat (single (7), 5, 5), 1e-4);

%!test  # empty images give a canvas of background
%! assert (spinwarp (zeros (0, 0), 0), repmat (single (128), 2, 2));
%! assert (spinwarp (zeros (0, 5), 0), repmat (single (128), 2, 5));

%!test  # one NaN or Inf reaches only its neighbours
%! N = ones (6, 6, "single");
%! N(3, 3) = NaN;
%! assert (nnz (isnan (spinwarp (N, 0))), 4);
%! assert (nnz (isnan (spinwarp (N, 30))), 5);
%! N(3, 3) = Inf;
%! B = spinwarp (N, 30);
%! assert (nnz (! isfinite (B)), 5);
%! assert (nnz (isinf (B)) > 0);

%!test  # result single for every class; values taken as they are
%! U = uint8 (magic (6));
%! expected = spinwarp (single (U), 30);
%! for class_name = {"double", "uint8", "int16", "uint32", "int64"}
%!   B = spinwarp (cast (U, class_name{1}), 30);
%!   assert (class (B), "single");
%!   assert (B, expected);
%! endfor
%! assert (spinwarp (U > 20, 30), spinwarp (single (U > 20), 30));
%! assert (spinwarp (single (U), int8 (30)), expected);

%!test  # pages turned on their own, trailing dimensions kept
%! P = cat (4, cat (3, A, 2 * A), cat (3, -A, A'));
%! B = spinwarp (P, 30);
%! assert (size (B), [6 6 2 2]);
%! assert (B(:, :, 2, 1), spinwarp (2 * A, 30));
%! assert (B(:, :, 2, 2), spinwarp (A', 30));

%!test  # 'crop' keeps the size, turns about the centre; 'loose' is the default
%! assert (size (spinwarp (A, 30, "crop")), [5 5]);
%! assert (size (spinwarp (ones (4, 6), 90, "crop")), [4 6]);
%! assert (spinwarp (A, 0, "crop"), A);
%! assert (spinwarp (A, 30, "loose"), spinwarp (A, 30));
%! B = spinwarp (A, 180, "crop");
%! assert (B, rot90 (A, 2), 1e-4);   # the centre stays put
%! assert (spinwarp (A, 30, "CROP"), spinwarp (A, 30, "cr"));
%! assert (spinwarp (A, 30, "crop", "loose"), spinwarp (A, 30));
%! assert (size (spinwarp (zeros (0, 3), 30, "crop")), [0 3]);

%!test  # 'Background' sets the value outside the image
%! B = spinwarp (A, 30, "Background", 0);
%! assert (B([1 end], [1 end]), zeros (2, 2, "single"));
%! assert (B(3:4, 3:4), spinwarp (A, 30)(3:4, 3:4));   # inside, the same
%! B = spinwarp (repmat (single (7), 9, 9), 45, "crop", "back", int8 (-5));
%! assert (B([1 end], [1 end]), repmat (single (-5), 2, 2));
%! assert (B(5, 5), single (7), 1e-5);
%! assert (spinwarp (A, 30, "Background", 2, "crop"), ...
%!         spinwarp (A, 30, "crop", "Background", 2));
%! assert (spinwarp (zeros (0, 0), 0, "Background", 1), ones (2, 2, "single"));

%!test  # the help file without its module stops with spinwarp:notBuilt
%! alone = tempname ();
%! mkdir (alone);
%! copyfile (file_in_loadpath ("spinwarp.m"), alone);
%! start = pwd ();
%! cd (alone);  # the current folder comes before every folder of the path
%! rehash ();
%! unwind_protect
%!   assert (which ("spinwarp"), fullfile (pwd (), "spinwarp.m"));
%!   assert (! isempty (strfind (evalc ("help spinwarp"), "SPINWARP  ")));
%!   message = "";
%!   try
%!     spinwarp (A, 2);
%!   catch failure
%!     assert (failure.identifier, "spinwarp:notBuilt");
%!     message = failure.message;
%!   end_try_catch
%!   assert (! isempty (strfind (message, "cmake --build build")));
%!   assert (! isempty (strfind (message, "pkg install")));
%!   # it reads right wherever the file is: no build-time placeholder
%!   assert (isempty (regexp ([evalc("help spinwarp"), message], "@[A-Z_]+@", "once")));
%! unwind_protect_cleanup
%!   cd (start);
%!   confirm_recursive_rmdir (false, "local");
%!   rmdir (alone, "s");
%!   rehash ();
%!   clear -f spinwarp
%! end_unwind_protect

%!error id=spinwarp:nargin spinwarp ()
%!error id=spinwarp:nargin spinwarp (A)
%!error id=spinwarp:nargin spinwarp ("crop")
%!error id=spinwarp:nargout [B, C] = spinwarp (A, 30);
%!error id=spinwarp:badImage spinwarp (complex (A), 30)
%!error id=spinwarp:badImage spinwarp (sparse (double (A)), 30)
%!error id=spinwarp:badImage spinwarp ("text", 30)
%!error id=spinwarp:badImage spinwarp (struct ("a", 1), 30)
%!error id=spinwarp:badAngle spinwarp (A, [])
%!error id=spinwarp:badAngle spinwarp (A, [30 40])
%!error id=spinwarp:badAngle spinwarp (A, 30i)
%!error id=spinwarp:badAngle spinwarp (A, NaN)
%!error id=spinwarp:badAngle spinwarp (A, -Inf)
%!error id=spinwarp:badAngle spinwarp (A, 1e39)
%!error id=spinwarp:tooLarge spinwarp (ones (1, 70000, "single"), 45)
%!error <16777217> spinwarp (zeros (0, 2^24 + 2, "single"), 0)
%!error id=spinwarp:badOption spinwarp (A, 30, 1)
%!error id=spinwarp:badOption spinwarp (A, 30, "turn")
%!error id=spinwarp:badOption spinwarp (A, 30, {"crop"})
%!error id=spinwarp:badOption spinwarp (A, 30, "Background")
%!error id=spinwarp:badOption spinwarp (A, 30, "Background", "crop")
%!error id=spinwarp:badOption spinwarp (A, 30, "Background", NaN)
%!error id=spinwarp:badOption spinwarp (A, 30, "OutputClass", "double")
%!error id=spinwarp:badOption spinwarp (A, 30, "OutputClass")
%!error id=spinwarp:badOption spinwarp (A, 30, "Background", [0 1])
%!error <^spinwarp: > spinwarp (A, "x")
%!error <finite> spinwarp (A, Inf)
%!test  # 'Threads' changes the threads, not the bits
%! B = single (mod ((1:500)' * (1:600), 251));
%! assert (spinwarp (B, 30, "Threads", 3), spinwarp (B, 30));
%! assert (spinwarp (B, 30, "crop", "th", "auto"), spinwarp (B, 30, "crop"));
%!error id=spinwarp:badOption spinwarp (A, 30, "Threads", 0)
%!error id=spinwarp:badOption spinwarp (A, 30, "Threads", "all")
% spinwarp:outOfMemory is checked by the project's tests under a limited
% address space, and spinwarp:interrupted with Ctrl-C sent during a long
% call; spinwarp:internal has no call that provokes it.
