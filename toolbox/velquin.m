%VELQUIN Matrix logarithm of every symmetric 2x2 block of a stack.
%   Y = VELQUIN(X) replaces each 2x2 matrix of the double array X by its
%   matrix logarithm. X is 2x2, 2x2xN, 2x2xNxM or of any further
%   dimensions; Y is a new real double array of exactly the size of X, and
%   Y(:,:,k) is the logarithm of X(:,:,k).
%
%   Each block [a b; b d] is taken apart in closed form: its eigenvalues
%   m + f and m - f, with m = (a + d)/2 and f = sign(a - d)*sqrt(4b^2 +
%   (a - d)^2)/2, and the rotation angle t = atan(2b/(a - d))/2 (0 when that
%   is NaN, as for a multiple of the identity). Then
%      Y = R*diag(log(m + f), log(m - f))*R',  R = [cos(t) -sin(t); sin(t) cos(t)].
%   Every step is one IEEE double operation in a fixed order and grouping;
%   no build fuses or reorders them.
%
%   Input rules:
%     - X is a full double array (real or complex; of a complex X only the
%       real parts are read, and Y is real) whose first two dimensions are 2.
%     - Each block must be symmetric: abs(X(1,2,k) - X(2,1,k)) <= 1e-9, an
%       absolute tolerance. The logarithm uses X(1,1,k), X(1,2,k) and
%       X(2,2,k); X(2,1,k) takes part only in the test, and a NaN in either
%       off-diagonal element passes it.
%     - Exactly one input and one output: write Y = velquin(X). A bare
%       velquin(X) requests no output and is an error.
%     - A stack with no blocks (2x2x0) gives an empty Y of the same size.
%
%   Positive definiteness is not checked and nothing is clamped: an
%   eigenvalue of 0 gives -Inf from the logarithm, a negative one NaN, and
%   these pass through R*diag(...)*R' by IEEE rules (0*Inf is NaN). So
%   velquin(zeros(2)) is NaN everywhere, velquin([1 2; 2 1]) (eigenvalues 3
%   and -1) is NaN everywhere, and velquin(diag([1 0])) is [NaN NaN; NaN -Inf].
%
%   Errors, in the order they are checked (the first that applies ends the
%   call; Octave shows each message as "velquin: <message>"):
%     1. not exactly one input, identifier MATLAB:mexcpp:nargin:
%          VELQUIN requires one input.
%     2. not exactly one output requested, identifier MATLAB:mexcpp:nargout:
%          VELQUIN produces one output.
%     3. fewer than 2 array dimensions:
%          VELQUIN requires at least 2 array dimensions.
%     4. the first or second dimension is not 2:
%          VELQUIN only works for 2x2 matrices.
%     5. X is not a full double array (single, integer, logical, char,
%        cell, struct or sparse):
%          VELQUIN requires a full double array.
%     6. the element count is not a multiple of 4:
%          VELQUIN needs a total size divisible by 4.
%     7. a block fails the symmetry test:
%          VELQUIN only works for symmetric matrices.
%   Errors 3 to 7 carry no identifier. MATLAB and Octave arrays always have
%   at least 2 dimensions and a 2x2x... array holds a multiple of 4
%   elements, so errors 3 and 6 only guard the interface.
%
%   Example:
%      X = cat(3, [2 1; 1 2], [3 1; 1 2], diag([1 4]));
%      Y = velquin(X)
%   gives
%      Y(:,:,1) =
%         0.5493    0.5493
%         0.5493    0.5493
%      Y(:,:,2) =
%         1.0199    0.4304
%         0.4304    0.5895
%      Y(:,:,3) =
%              0         0
%              0    1.3863
%   which is logm of each block: logm([3 1; 1 2]) agrees with Y(:,:,2) to
%   a few units in the last place.
%
%   velquin keeps no state, so a stack can be split into slices of its
%   blocks and the slices handed to parallel workers (parfor, or parcellfun
%   in Octave); the pieces are the same bits as one whole call. A call needs memory for its input
%   and its output, 32 bytes per block each.
%
%   velquin is a compiled MEX module (velquin.mexw64, velquin.mexa64,
%   velquin.mexmaci64, velquin.mexmaca64; velquin.mex for GNU Octave). This
%   file only documents it: in the same folder, the module is what runs.
%   To compile the module from source, run build_velquin.
%
%   See also logm, expm, sqrtm.

% Copyright (c) The velquin developers. MIT License.
