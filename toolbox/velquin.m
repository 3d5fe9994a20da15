function varargout = velquin(varargin)
%VELQUIN Matrix logarithm of every symmetric 2x2 block of a stack.
%   Y = VELQUIN(X) returns the matrix logarithm of each 2x2 matrix in X.
%
%   X is a stack of real symmetric 2x2 matrices, of size 2x2, 2x2xN,
%   2x2xNxM or more. Y has the size of X, and Y(:,:,k) is the logarithm of
%   X(:,:,k), computed in closed form from its eigenvalues and eigenvectors.
%
%   Input rules:
%     - X is a full double array whose first two dimensions are 2. A
%       complex X is accepted; only its real parts are read.
%     - Each block must be symmetric within an absolute tolerance:
%       abs(X(1,2,k) - X(2,1,k)) <= 1e-9. The logarithm is computed from
%       X(1,1,k), X(1,2,k) and X(2,2,k); X(2,1,k) only takes part in the
%       test, and a NaN in either off-diagonal element passes it.
%     - Positive definiteness is not checked. An eigenvalue of exactly 0
%       gives -Inf, a negative one NaN, decided exactly for the stored
%       block, and these spread through the block by IEEE rules:
%       Y = velquin(zeros(2)) is NaN everywhere.
%     - One input and one output: Y = velquin(X).
%
%   Output:
%     Y is a new real double array of the size of X. A stack of no blocks,
%     such as 2x2x0, gives an empty Y of that size. For a positive definite
%     block with finite entries, max(abs(Y - L)) <= 1e-13*max(1, max(abs(L)))
%     for the exact logarithm L, at any scale and eigenvalue ratio; and
%     each element is right on its own,
%       abs(Y(i,j) - L(i,j)) <= 1e-13*max(1, kappa)*abs(L(i,j))
%     (with 2^-1022 for abs(L(i,j)) below the normal doubles), where kappa
%     is the element's condition number: the sum over x = X(1,1,k),
%     X(1,2,k), X(2,2,k) of abs(dL(i,j)/dx * x / L(i,j)). The off-diagonal
%     has kappa of 2 or so unless the block is nearly singular, so it keeps
%     its digits and its sign: velquin([1 1e-9; 1e-9 1]) gives 1e-9 there.
%
%   Errors, in the order they are checked (Octave shows each message after
%   "velquin: "), and what to do:
%     VELQUIN requires one input.  (identifier MATLAB:mexcpp:nargin)
%       Pass exactly one array.
%     VELQUIN produces one output.  (identifier MATLAB:mexcpp:nargout)
%       Assign the result, Y = velquin(X); a bare velquin(X) asks for none.
%     VELQUIN requires at least 2 array dimensions.
%       Cannot arise from a MATLAB or Octave array.
%     VELQUIN only works for 2x2 matrices.
%       Put each block in the first two dimensions: reshape(X, 2, 2, [])
%       for a 4xN array of columns [X11; X21; X12; X22], or
%       permute(X, [2 3 1]) for an Nx2x2 array.
%     VELQUIN requires a full double array.
%       Convert first: Y = velquin(double(X)), or full(X) if X is sparse.
%     VELQUIN needs a total size divisible by 4.
%       Cannot arise from a 2x2x... array.
%     VELQUIN only works for symmetric matrices.
%       The first failing block is X(:,:,k) with
%         k = find(abs(X(1,2,:) - X(2,1,:)) > 1e-9, 1)
%       The tolerance is absolute, so rounding alone can fail blocks of
%       large elements; symmetrize those first:
%         X = (X + permute(X, [2 1 3:ndims(X)])) / 2;
%
%   Example:
%      X = cat(3, [2 1; 1 2], [3 1; 1 2], diag([1 4]));
%      Y = velquin(X)
%   gives
%      Y(:,:,1) =
%          0.5493    0.5493
%          0.5493    0.5493
%      Y(:,:,2) =
%          1.0199    0.4304
%          0.4304    0.5895
%      Y(:,:,3) =
%               0         0
%               0    1.3863
%   which is logm of each block.
%
%   See also logm, velquinexp, expm, sqrtm.
%
%   Method: for a block [a b; b d], with m = (a + d)/2, t = a - d and
%   f = s*sqrt(4*b^2 + t^2)/2, where s = -1 if t < 0 and +1 otherwise, the
%   eigenvalues are m + f and m - f, and the rotation angle is
%   theta = atan(2*b/t)/2, or 0 where that is NaN (a multiple of the
%   identity). Then
%      Y = R*diag(log(m + f), log(m - f))*R'
%   with R = [cos(theta) -sin(theta); sin(theta) cos(theta)]. Blocks whose
%   eigenvalues lie far apart or near either end of the double range take
%   the smaller eigenvalue's logarithm from the exactly computed
%   determinant, with exact power-of-two scaling where needed. The
%   off-diagonal is b*(log(m + f) - log(m - f))/(2*f): where the two
%   logarithms nearly agree it comes from b*(atanh(f/m)/(f/m))/m or from
%   the logarithm of the eigenvalues' quotient instead of their difference;
%   where the angle is small and the eigenvalues far apart, the smaller one
%   comes from the determinant. Every step is one IEEE double operation in
%   a fixed order that no build fuses or reorders, so every platform gives
%   the same bits.
%
%   velquin is a compiled module: velquin.mexw64, velquin.mexa64,
%   velquin.mexmaci64 or velquin.mexmaca64 in MATLAB; in GNU Octave
%   velquin.oct, as the package installs it, or the release's velquin.mex.
%   This file holds its help; the module beside it is what runs. Where no
%   module comes first on the path, a call says how to build one.

% Copyright (c) The velquin developers. MIT License.

error('velquin:noModule', ['velquin: %s.m is the help file of velquin, ' ...
      'not its compiled module, and no module comes before it on the ' ...
      'path. Build one with build_velquin, in toolbox/ of velquin''s ' ...
      'sources (a clone, or src/ of the Octave package).'], ...
      mfilename('fullpath'));
end

%!test
%! % Worked examples: a multiple of the identity, equal eigenvalues
%! % exchanged, the larger eigenvalue second, and an ordinary block.
%! assert (velquin (2.5 * eye (2)), log (2.5) * eye (2), eps);
%! assert (velquin ([2 1; 1 2]), repmat (log (3) / 2, 2), 4 * eps);
%! assert (velquin (diag ([1 4])), diag ([0 log(4)]), eps);
%! assert (velquin ([3 1; 1 2]), logm ([3 1; 1 2]), 1e-14);

%!test
%! % Any stack shape: Y has the size of X, each block computed alone.
%! X = repmat ([3 1; 1 2], [1 1 3 2]) .* reshape (1:6, 1, 1, 3, 2);
%! Y = velquin (X);
%! assert (size (Y), [2 2 3 2]);
%! for k = 1:6
%!   assert (Y(:,:,k), velquin (X(:,:,k)));
%! endfor
%! assert (size (velquin (zeros (2, 2, 0))), [2 2 0]);

%!test
%! % Eigenvalues far apart, and entries far from 1: the logarithm to 1e-13.
%! L = diag ([1 -1] * 9 * log (10));
%! assert (velquin (diag ([1e9 1e-9])), L, 1e-13 * 21);
%! L = (log (3e154) + log (1e154)) / 2 * eye (2) + log (3) / 2 * [0 1; 1 0];
%! assert (velquin (1e154 * [2 1; 1 2]), L, 1e-13 * 355);
%! assert (velquin (1e-200 * [2 1; 1 2])(1,2), log (3) / 2, 1e-13 * 460);

%!test
%! % Each element right on its own: nearly equal eigenvalues, at any scale.
%! assert (velquin ([1 1e-9; 1e-9 1])(1,2), 1e-9, -4 * eps);
%! assert (velquin ([2 1e-20; 1e-20 2])(1,2), 5e-21, -4 * eps);
%! assert (velquin ([1e300 1e290; 1e290 1e300])(1,2), 1e-10, -4 * eps);
%! assert (velquin (diag ([1000.1 1.3]))(2,2), log (1.3), -4 * eps);

%!test
%! % Not positive definite: NaN and -Inf pass through by IEEE rules.
%! assert (all (isnan (velquin (zeros (2))(:))));
%! assert (all (isnan (velquin ([1 2; 2 1])(:))));
%! assert (velquin (diag ([1 0])), [NaN NaN; NaN -Inf]);
%! assert (velquin ([1 1; 1 1]), [-Inf Inf; Inf -Inf]);

%!test
%! % The remedies the help gives for an asymmetric stack: find the first
%! % failing block, and symmetrize blocks that rounding left asymmetric.
%! X = cat (3, eye (2), [2e8 1e8; 1e8 + 3e-8 3e8], 4 * eye (2));
%! assert (find (abs (X(1,2,:) - X(2,1,:)) > 1e-9, 1), 2);
%! S = (X + permute (X, [2 1 3:ndims(X)])) / 2;
%! assert (velquin (S)(:,:,2), logm (S(:,:,2)), 1e-7);

%!error <VELQUIN only works for symmetric matrices>
%! Y = velquin (cat (3, eye (2), [2e8 1e8; 1e8 + 3e-8 3e8]));
%!error <VELQUIN produces one output> velquin (eye (2))
%!error <VELQUIN requires one input> Y = velquin (eye (2), eye (2))
%!error <VELQUIN only works for 2x2 matrices> Y = velquin (ones (3))
%!error <VELQUIN requires a full double array> Y = velquin (single (eye (2)))
%!assert (velquin (double (single (eye (2)))), zeros (2))
