function varargout = velquinexp(varargin)
%VELQUINEXP Matrix exponential of every symmetric 2x2 block of a stack.
%   Z = VELQUINEXP(Y) returns the matrix exponential of each 2x2 matrix in Y.
%
%   Y is a stack of real symmetric 2x2 matrices, of size 2x2, 2x2xN,
%   2x2xNxM or more. Z has the size of Y, and Z(:,:,k) is the exponential
%   of Y(:,:,k), computed in closed form from its eigenvalues and
%   eigenvectors. It is the way back from VELQUIN: velquinexp(velquin(X))
%   is X, so work on a field of positive definite tensors can be done on
%   their logarithms, such as the log-Euclidean mean of a stack X,
%   velquinexp(mean(velquin(X), 3)).
%
%   Input rules:
%     - Y is a full double array whose first two dimensions are 2. A
%       complex Y is accepted; only its real parts are read.
%     - Each block must be symmetric within an absolute tolerance:
%       abs(Y(1,2,k) - Y(2,1,k)) <= 1e-9. The exponential is computed from
%       Y(1,1,k), Y(1,2,k) and Y(2,2,k); Y(2,1,k) only takes part in the
%       test, and a NaN in either off-diagonal element passes it.
%     - Any symmetric block is accepted. An element beyond the largest
%       double is Inf and one below the normal doubles a subnormal or 0, as
%       with exp, within the bound below, which decides at the ends:
%       Z = velquinexp(diag([1000 0])) gives [Inf 0; 0 1].
%       Finite entries never give NaN; a NaN in Y(1,1,k), Y(1,2,k) or
%       Y(2,2,k) gives NaN, and an infinite one NaN or Inf as the formula
%       gives them.
%     - One input and one output: Z = velquinexp(Y).
%
%   Output:
%     Z is a new real double array of the size of Y. A stack of no blocks,
%     such as 2x2x0, gives an empty Z of that size. For a block with finite
%     entries, each element of Z is right on its own: with
%     t = 1e-13*max(1, max(abs(Y(:)))) and E the exact exponential,
%     abs(Z(i,j) - E(i,j)) <= t*abs(E(i,j)) where E(i,j) is a normal
%     double; <= t*realmin below that, so an element smaller than that
%     may be 0; Z(i,j) is Inf with the sign of E(i,j) where E(i,j)
%     exceeds realmax by more than t*abs(E(i,j)), and Inf or a double
%     within the bound where it lies within t*abs(E(i,j)) of realmax, on
%     either side; every nonzero element has the sign of E(i,j). So the
%     diagonal of [x 1e-300; 1e-300 x] with x = 709.78271289338397 is Inf,
%     though its exact value lies 2.4e-14 below realmax. Where the
%     eigenvalues lie between -708.39 and 709.78 (both
%     their exponentials normal doubles), velquin(Z) is Y within
%     2e-13*max(1, max(abs(Y(:)))) if they differ by at most 8.
%
%   Errors, in the order they are checked (Octave shows each message after
%   "velquinexp: "), and what to do:
%     VELQUINEXP requires one input.  (identifier MATLAB:mexcpp:nargin)
%       Pass exactly one array.
%     VELQUINEXP produces one output.  (identifier MATLAB:mexcpp:nargout)
%       Assign the result, Z = velquinexp(Y); a bare velquinexp(Y) asks for
%       none.
%     VELQUINEXP requires at least 2 array dimensions.
%       Cannot arise from a MATLAB or Octave array.
%     VELQUINEXP only works for 2x2 matrices.
%       Put each block in the first two dimensions: reshape(Y, 2, 2, [])
%       for a 4xN array of columns [Y11; Y21; Y12; Y22], or
%       permute(Y, [2 3 1]) for an Nx2x2 array.
%     VELQUINEXP requires a full double array.
%       Convert first: Z = velquinexp(double(Y)), or full(Y) if Y is
%       sparse.
%     VELQUINEXP needs a total size divisible by 4.
%       Cannot arise from a 2x2x... array.
%     VELQUINEXP only works for symmetric matrices.
%       The first failing block is Y(:,:,k) with
%         k = find(abs(Y(1,2,:) - Y(2,1,:)) > 1e-9, 1)
%       The tolerance is absolute, so rounding alone can fail blocks of
%       large elements; symmetrize those first:
%         Y = (Y + permute(Y, [2 1 3:ndims(Y)])) / 2;
%
%   Example:
%      Y = cat(3, zeros(2), [0 1; 1 0], diag([1 -1]));
%      Z = velquinexp(Y)
%   gives
%      Z(:,:,1) =
%          1.0000         0
%               0    1.0000
%      Z(:,:,2) =
%          1.5431    1.1752
%          1.1752    1.5431
%      Z(:,:,3) =
%          2.7183         0
%               0    0.3679
%   which is expm of each block: the identity, cosh(1) and sinh(1), and
%   diag([exp(1) exp(-1)]).
%
%   See also expm, velquin, logm.
%
%   Method: for a block [a b; b d], with m = (a + d)/2, t = a - d and
%   f = s*sqrt(4*b^2 + t^2)/2, where s = -1 if t < 0 and +1 otherwise, the
%   eigenvalues are m + f and m - f, and the rotation angle is
%   theta = atan(2*b/t)/2, or 0 where that is NaN (a multiple of the
%   identity), all as in velquin, but that a t of -0 (a = -0, d = 0) is
%   taken as +0 in theta, as it is in s. Then
%      Z = R*diag(exp(m + f), exp(m - f))*R'
%   with R = [cos(theta) -sin(theta); sin(theta) cos(theta)], but that the
%   off-diagonal is b*(exp(m + f) - exp(m - f))/(2*f): where abs(f) < 1/16
%   as b*(exp(m + f) + exp(m - f))/2*tanh(f)/f, so that nearly equal
%   eigenvalues cancel nothing, and where b is tiny beside t from b itself,
%   not from sin(theta)*cos(theta). Blocks with an eigenvalue outside
%   [-708, 709], where an exponential overflows or underflows, take the
%   eigenvalues from exact power-of-two scaling and an exactly computed
%   determinant, and each product of a rotation coefficient and an
%   exponential as one exponential of a sum, so that an element overflows
%   or vanishes only where its exact value is within the bound of doing
%   so. Every step is one IEEE double operation in a fixed order that no
%   build fuses or reorders, so every platform gives the same bits.
%
%   velquinexp is a compiled module: velquinexp.mexw64, velquinexp.mexa64,
%   velquinexp.mexmaci64 or velquinexp.mexmaca64 in MATLAB; in GNU Octave
%   velquinexp.oct, as the package installs it, or the release's
%   velquinexp.mex. This file holds its help; the module beside it is what
%   runs. Where no module comes first on the path, a call says how to build
%   one.

% Copyright (c) The velquin developers. MIT License.

error('velquinexp:noModule', ['velquinexp: %s.m is the help file of ' ...
      'velquinexp, not its compiled module, and no module comes before it ' ...
      'on the path. Build one with build_velquin, in toolbox/ of ' ...
      'velquin''s sources (a clone, or src/ of the Octave package).'], ...
      mfilename('fullpath'));
end

%!test
%! % Worked examples: the zero matrix, a multiple of the identity, the
%! % exchange matrix and an ordinary block.
%! assert (velquinexp (zeros (2)), eye (2));
%! assert (velquinexp (2.5 * eye (2)), exp (2.5) * eye (2), -2 * eps);
%! C = cosh (1); S = sinh (1);
%! assert (velquinexp ([0 1; 1 0]), [C S; S C], 4 * eps);
%! assert (velquinexp ([3 1; 1 2]), expm ([3 1; 1 2]), -1e-14);

%!test
%! % Each element right on its own: the off-diagonals of nearly isotropic
%! % blocks, e*sinh(1e-9) and sinh(1e-20), to the last bit or two.
%! assert (velquinexp ([1 1e-9; 1e-9 1])(1,2), exp (1) * 1e-9, -2 * eps);
%! assert (velquinexp ([0 1e-20; 1e-20 0])(1,2), 1e-20, -eps);
%! % The way back holds where the exponentials are normal doubles:
%! % [750 0.5; 0.5 751] is past it, and its exponential overflows.
%! Y = [700 0.5; 0.5 701];
%! assert (velquin (velquinexp (Y)), Y, 2e-13 * max (abs (Y(:))));
%! assert (all (isinf (velquinexp ([750 0.5; 0.5 751])(:))));

%!test
%! % Any stack shape: Z has the size of Y, each block computed alone.
%! Y = repmat ([3 1; 1 2], [1 1 3 2]) .* reshape (-2:3, 1, 1, 3, 2);
%! Z = velquinexp (Y);
%! assert (size (Z), [2 2 3 2]);
%! for k = 1:6
%!   assert (Z(:,:,k), velquinexp (Y(:,:,k)));
%! endfor
%! assert (size (velquinexp (zeros (2, 2, 0))), [2 2 0]);

%!test
%! % The way back from velquin, and the log-Euclidean mean of a stack.
%! X = cat (3, [2 1; 1 2], [3 1; 1 2], diag ([1 4]), [1e6 1; 1 2e-6]);
%! Z = velquinexp (velquin (X));
%! L = zeros (2);
%! for k = 1:4
%!   assert (Z(:,:,k), X(:,:,k), 1e-12 * max (max (abs (X(:,:,k)))));
%!   L = L + logm (X(:,:,k)) / 4;
%! endfor
%! M = velquinexp (mean (velquin (X), 3));
%! assert (M, expm (L), 1e-12 * max (abs (M(:))));

%!test
%! % Beyond the doubles: Inf where an element overflows, 0 where it
%! % underflows, the other elements as they are; never NaN.
%! assert (velquinexp (diag ([1000 0])), [Inf 0; 0 1]);
%! assert (velquinexp (-1000 * eye (2)), zeros (2));
%! assert (velquinexp ([1000 1e-300; 1e-300 0])(2,2), 1, eps);
%! assert (all (isnan (velquinexp ([NaN 0; 0 1])(:))));
%! % At the ends the bound decides: an exact diagonal 2.4e-14 below realmax
%! % gives Inf, an exact 0.992*2^-1074 gives 0.
%! x = 709.78271289338397;
%! assert (velquinexp ([x 1e-300; 1e-300 x])(1,1), Inf);
%! y = -744.448104;
%! assert (velquinexp ([y 1e-300; 1e-300 y])(1,1), 0);

%!error <VELQUINEXP only works for symmetric matrices>
%! Z = velquinexp (cat (3, eye (2), [2e8 1e8; 1e8 + 3e-8 3e8]));
%!error <VELQUINEXP produces one output> velquinexp (eye (2))
%!error <VELQUINEXP requires one input> Z = velquinexp (eye (2), eye (2))
%!error <VELQUINEXP only works for 2x2 matrices> Z = velquinexp (ones (3))
%!error <VELQUINEXP requires a full double array>
%! Z = velquinexp (single (eye (2)));
%!assert (velquinexp (double (single (zeros (2)))), eye (2))
