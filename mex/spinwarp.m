%SPINWARP  Turn an image by an angle onto a canvas that holds all of it.
%   B = SPINWARP(A, ANGLE) turns image A by ANGLE degrees counterclockwise,
%   as IMROTATE does, with bilinear interpolation. The canvas is just large
%   enough to hold the four turned corners: their bounding box in whole
%   pixels. Canvas pixels whose neighbours lie outside A take the
%   background grey 128 (mid-grey for uint8 images), blended with the
%   image along its edges.
%
%   Arguments
%     A      real, full numeric or logical array: a matrix (M rows by N
%            columns) or an N-D array (M x N x P x ..., e.g. RGB), whose
%            M x N pages are each turned on their own. Classes single,
%            double, int8 ... uint64 and logical; anything other than
%            single is converted to single while it is copied.
%     ANGLE  real numeric or logical scalar in degrees, converted to
%            single. It must be finite.
%
%   Result
%     B      real single array with the trailing dimensions of A. Its
%            pages hold the turned image on the canvas: ANGLE = 0 gives A's
%            size and values; 90 gives N x M (equal to ROT90(A) for
%            non-zero values); 45 on 5 x 5 gives 6 x 6. The cosine and sine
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
%   Example
%     A = uint8(repmat(0:4:252, 48, 1));  % 48 x 64 ramp; or imread(file)
%     B = spinwarp(A, 30);         % single, turned 30 degrees, grey 128 around
%     imshow(uint8(B));
%
%   Errors (identifiers)
%     spinwarp:nargin       not exactly two inputs
%     spinwarp:nargout      more than one output requested
%     spinwarp:badImage     A complex, sparse, or not numeric or logical
%     spinwarp:badAngle     ANGLE not a real scalar, or not finite
%     spinwarp:tooLarge     a dimension or element count of A or of the
%                           canvas beyond 2^31 - 1
%     spinwarp:outOfMemory  not enough memory for the work buffers
%     spinwarp:internal     an unexpected failure of the module
%
%   See also TILTWARP, IMROTATE, ROT90.
