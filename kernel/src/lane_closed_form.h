// The logarithm and the exponential of real symmetric 2x2 blocks
// [a b; b d] in closed form, over lanes: the second layer, on the
// elementary functions of lane_elementary.h; lane_stack.h runs its steps
// over batches of blocks. No include guard: once per path, after
// lane_elementary.h.
//
// Method, for F = ln or exp:
//   eigenvalues   m +- f, with m = (a + d)/2 and f = sign(a - d) * r,
//                 r = sqrt(4b^2 + (a - d)^2)/2 the half-gap;
//   eigenvector   (c, s) of m + f at angle theta = atan(2b/(a - d))/2, which
//                 lies in [-pi/4, pi/4]; the sign of a - d in f is what pairs
//                 m + f with that vector;
//   result        R diag(F(m + f), F(m - f)) R^T with R = [c -s; s c].
// Every step is one IEEE operation in the order and grouping written below,
// and ln, exp, atan, sin and cos are the kernel's own, made of such
// operations only: so every path and every compiler gives the same bits.
//
// Accuracy of the logarithm: the elementary functions are within one ulp,
// so the result is as accurate as the formula: m - f (or m + f where a < d)
// cancels to an absolute error of a few ulps of the larger eigenvalue, so
// the normwise error of the result, relative to max(1, max|L|), grows with
// the ratio of the eigenvalues (a few 2^-52 times that ratio), and squares
// in the half-gap overflow past about 1e154 and underflow below about
// 1e-154. Where that would miss max|Y - L| <= 1e-13 max(1, max|L|), the
// stack driver takes lane_careful_form.h's eigenvalues instead. Element by
// element, the off-diagonal is a difference of two logarithms that cancels
// where the eigenvalues nearly agree, and a diagonal takes the smaller
// eigenvalue's error nearly whole where the angle is small; there
// lane_careful_form.h makes those elements of their own (ownElements).
//
// Accuracy of the exponential, element by element, with u = 2^-53 and
// M = max|Y|, to first order in u, the kernel's functions within their
// largest measured errors: an absolute error e in an eigenvalue is a
// relative error e of its exponential. m is within u M of itself and r
// within 3u r <= 3u sqrt2 M (a square, their sum, the square root), and
// m + f and m - f, at most 2M in size, round once more: each eigenvalue
// within 7.3u M, so g and h, with the exponential's 0.75 ulp, are each
// within 7.3u M + 1.5u of themselves. The angle is within 3.7u of itself
// (the quotient's two roundings, the arctangent's 0.85 ulp), which moves
// a diagonal by at most 7.4u of it, and sine and cosine, their squares,
// the products and the sum round 6u more: a diagonal, a sum of two
// positive terms, is within 7.3u M + 15u. The off-diagonal of nearly equal
// eigenvalues (r < 1/16, rotatedExponentials), a product, is as close.
// From the difference h - g, where r >= 1/16, the error common to g and h
// (m's) stays as it is, r's is multiplied by r coth r <= 1 + r, and the
// roundings of m + f, m - f and of the two exponentials, which differ, by
// coth r <= coth(1/16) < 16.1; with s c (7.7u) and two roundings, the
// off-diagonal is within (1 + 3 sqrt2 + 32.2) u M + (3 + 24.2 + 9.7) u.
// So every element is within (18.8 M + 18.5) 2^-52 < 8.3e-15 max(1, M)
// of itself (of 2^-1022 where it is below the normal doubles), for every
// block whose computed eigenvalues lie in [-708, 709] (expPlainLanes),
// where both exponentials are normal doubles; the MPFR test measures
// 1.8e-15 max(1, max|Y|) at most, at r near 1/16. Beyond that range an
// exponential overflows or underflows, or the squares do, and products
// 0 * inf would make NaN: there the stack driver takes
// lane_careful_form.h's exponential.
//
// Special cases:
//   theta is NaN (0/0 for a*I, inf/inf, NaN input) -> theta = +0, so a*I
//   gives F(a)*I with off-diagonals -0, whatever the sign of its zero b;
//   a diagonal block with a != d has theta = +-0, the sign of b/(a - d),
//   and h - g of the sign of d - a, so its off-diagonals -((s c)(h - g))
//   are zeros of the sign of b: +0 for b = +0, -0 for b = -0;
//   a - d = 0 with b != 0 -> 2b/0 = +-inf, theta = +-pi/4;
//   for ln, an eigenvalue 0 gives -inf, a negative one NaN; both pass
//   through the final products by IEEE rules (0 * inf = NaN). Nothing is
//   clamped. Every NaN result is made the one quiet NaN (quietNaNBits).

// Steps 1-5 and the quotient of step 7: the eigenvalues m + f, m - f,
// (2b)/delta, whose arctangent halved is the angle, and the half-gap r.
//
// delta is -0 only for a = -0 and d = +0, where sigma takes it as +0 but
// (2b)/delta has the sign of -0: the angle is the other eigenvector's, the
// eigenvalues paired the wrong way round. The exponential
// (plusZeroDelta) divides by delta + 0, which is +0 there and delta
// elsewhere; the logarithm keeps its formula as it is: such a block,
// [-0 b; b 0], has the eigenvalues +-b, whose logarithms are NaN whatever
// the angle.
// The half-gap r = sqrt(4b^2 + (a - d)^2)/2, as the formula makes it.
VELQUIN_LANES Vec halfGapOf(Vec a, Vec b, Vec d) {
  const Vec delta = a - d;
  return squareRoot((b * 4.0) * b + delta * delta) * 0.5;
}

template <bool plusZeroDelta = false>
VELQUIN_LANES void eigenvalues(Vec a, Vec b, Vec d, Vec& upper, Vec& lower, Vec& quotient,
                               Vec& r) {
  const Vec m = (a + d) * 0.5;
  const Vec delta = a - d;
  r = halfGapOf(a, b, d);
  const Vec sigma = selectNested(delta >= 0.0, 1.0, -1.0, -1.0);  // +-0 -> +1, NaN -> -1
  const Vec f = sigma * r;
  upper = m + f;
  lower = m - f;
  if constexpr (plusZeroDelta) {
    quotient = (2.0 * b) / (delta + 0.0);
  } else {
    quotient = (2.0 * b) / delta;
  }
}

// Step 7: theta = atan(quotient) * 0.5, set to +0 where it is NaN.
VELQUIN_LANES Vec halfAngle(Vec arctangentOfQuotient) {
  const Vec theta = arctangentOfQuotient * 0.5;
  return zeroUnless(theta == theta, theta);
}

// Steps 8 and 9: R diag(g, h) R^T from the angle theta and g = F(m + f),
// h = F(m - f); rotatedBy from its sine s and cosine c.
VELQUIN_LANES void rotatedBy(Vec s, Vec c, Vec g, Vec h, Vec& l11, Vec& l12, Vec& l22) {
  l11 = (s * s) * h + (c * c) * g;
  l12 = -((s * c) * (h - g));
  l22 = (c * c) * h + (s * s) * g;
}

VELQUIN_LANES void rotated(Vec theta, Vec g, Vec h, Vec& l11, Vec& l12, Vec& l22) {
  Vec s, c;
  sineCosine(theta, s, c);
  rotatedBy(s, c, g, h, l11, l12, l22);
}

// Steps 8 and 9 for the exponential, g = e^(m + f) and h = e^(m - f),
// each element accurate relative to itself (see Accuracy above):
//   diagonals     c^2 g + s^2 h and c^2 h + s^2 g, sums of positive terms;
//                 below |s| = 2^-511, s^2 is subnormal or 0 where s^2 g
//                 or s^2 h need not be, so there the term is s (s h) or
//                 s (s g);
//   off-diagonal  b (e^l1 - e^l2)/(l1 - l2), positive times b:
//     r < 1/16    ((g + h)/2) tanh(r)/r, with no difference to cancel
//                 (e^m sinh r / r = e^m cosh r tanh r / r);
//     otherwise   -((s c)(h - g)), whose difference cancels by at most a
//                 factor coth(1/16) < 16.1 of the errors of g and h;
//     |s| < 2^-511 and r >= 1/16: s c may be subnormal, short of bits
//                 while the element is not, so ((|g - h| 2^-60)/(2r))
//                 (b 2^60): b 2^60 is exact and normal, |g - h| 2^-60
//                 exact unless the element is below 2^-1400, and the
//                 quotient, at most 8 g 2^-60, cannot overflow.
// A zero b keeps the formula's zero, -((s c)(h - g)), as the logarithm
// gives (Special cases above): -0 for a*I, b's own zero for a diagonal
// block with a != d. b is read from the block
// again (`input`, the group's four elements as loadBlocks takes them)
// only by the groups that hold such a block; |s| < 2^-511 is s^2 < 2^-1022.
VELQUIN_LANES void rotatedExponentials(Vec theta, Vec g, Vec h, Vec r, const double* input,
                                       Vec& l11, Vec& l12, Vec& l22) {
  Vec s, c;
  sineCosine(theta, s, c);
  const Vec ss = s * s, cc = c * c;
  l11 = ss * h + cc * g;
  l12 = -((s * c) * (h - g));
  l22 = cc * h + ss * g;
  // Both rare on ordinary stacks: one test for the two.
  const Mask near = r < 0.0625;
  const Mask tinyAngle = ss < 0x1p-1022;  // 0x0010000000000000
  if (!anyLane(either(near, tinyAngle))) return;
  Vec a, m21, b, d;
  loadBlocks(input, a, m21, b, d);
  const Mask nonzeroB = clearSign(b) > 0.0;
  const Mask nearlyEqual = both(near, nonzeroB);
  l12 = select(nearlyEqual, (((g + h) * 0.5) * tanhOverArgument(r * r)) * b, l12);
  if (anyLane(tinyAngle)) {
    l11 = select(tinyAngle, s * (s * h) + cc * g, l11);
    l22 = select(tinyAngle, cc * h + s * (s * g), l22);
    const Vec quotient = (clearSign(g - h) * 0x1p-60) / (r + r);
    const Mask apart = both(tinyAngle, both(nonzeroB, r >= 0.0625));
    l12 = select(apart, quotient * (b * 0x1p60), l12);
  }
}

// Where the exponential's formula serves a block: both eigenvalues, as
// computed, in [-708, 709], so that exponentialInRange applies and both
// exponentials are normal doubles (false for NaN).
VELQUIN_LANES Mask expPlainLanes(Vec upper, Vec lower) {
  return both(both(upper >= -708.0, upper <= 709.0), both(lower >= -708.0, lower <= 709.0));
}

// Which NaN an operation returns (sign, payload) depends on the CPU and on
// the operand order a compiler picks for commutative operations; one quiet
// NaN for every NaN result keeps even those bits the same. Needed only
// in groups with a careful or special block (lane_careful_form.h).
VELQUIN_LANES void quietNaNs(Vec& l11, Vec& l12, Vec& l22) {
  const Vec quietNaN = splatBits(quietNaNBits);
  l11 = select(isNaN(l11), quietNaN, l11);
  l12 = select(isNaN(l12), quietNaN, l12);
  l22 = select(isNaN(l22), quietNaN, l22);
}
