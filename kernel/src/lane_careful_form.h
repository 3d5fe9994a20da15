// The blocks for which the closed form's numbers are not the logarithm's
// or the exponential's: the tests that find them, and what replaces the
// formula for them, which the stack driver (lane_stack.h) routes. Over the
// lane operations and the elementary functions (lane_elementary.h); no
// include guard: once per path, after lane_closed_form.h. The logarithm's
// come first, the exponential's at the end.
//
// The logarithm. Where the formula fails, with u = 2^-53 and
// R = lambda_big/lambda_small:
//   the smaller eigenvalue m - f (m + f when delta < 0) cancels; m carries
//   an error up to u*m and the half-gap r up to 3u*r, so lambda_small is
//   off by up to 2u*lambda_big and its logarithm by 2u*R;
//   (b*4)*b and delta*delta overflow above about 2^511 and a + d near the
//   largest double; below about 2^-537 the squares lose their low terms.
// The result has norm max|L| >= ln(R)/(2 sqrt 2), and an error in
// ln lambda_small moves no element by more, so for R <= 2^10 the formula's
// normwise error max|Y - L| / max(1, max|L|) is below
// 2u * 2^10 / 2.45 + 15u < 9.6e-14, where the 15u are the other roundings
// (larger eigenvalue, the functions, the angle, the rotation).
//
// Every block falls in one of four kinds, lane by lane:
//   plain     lambda in [2^-430, 2^430] with R <= 2^10 (plainLanes): the
//             formula as it is;
//   moderate  lambda in [2^-430, 2^430] with 2^10 < R <= 2^40: the formula's
//             larger eigenvalue (no cancellation, error 3u) and
//             ln lambda_small = ln det - ln lambda_big, with det = a*d - b*b
//             from exact products, rounded once; no third logarithm and no
//             division;
//   careful   the other blocks with finite entries: the block scaled by a
//             power of two for the larger eigenvalue, the exact
//             determinant of the stored block, and logarithms whose
//             exponents carry the scaling (carefulLanes);
//   special   a NaN or infinite entry: the formula as it is.
// The test reads the formula's own eigenvalues, whose errors (2^-52 of the
// larger) cannot carry a block across either bound. The kind is the
// block's own, so a block gives the same bits in every group of every
// path. Moderate and careful blocks have normwise errors of a few u. What
// each element needs beyond the norm is at the end of the logarithm's part
// (the logarithm element by element).

// Whether upper lies in [2^-430, 2^430] and both eigenvalues are positive
// and within a factor 2^c of each other, 2^-c = ratio: for values of which
// one is not positive, x > ratio * y and y > ratio * x cannot both hold.
VELQUIN_LANES Mask withinRatio(Vec upper, Vec lower, double ratio) {
  const double low = 0x1p-430, high = 0x1p430;  // 0x2510000000000000, 0x6AD0000000000000
  return both(both(upper >= low, upper <= high), both(upper * ratio < lower, lower * ratio < upper));
}

VELQUIN_LANES Mask plainLanes(Vec upper, Vec lower) { return withinRatio(upper, lower, 0x1p-10); }

// !m, lane-wise.
VELQUIN_LANES Mask notLanes(Mask m) { return zeroUnless(m, 1.0) == 0.0; }

// x*y = p + e exactly, and z*z = q + f exactly, by Dekker's products on
// Veltkamp's halves (a 26-bit high part, x*(2^27 + 1) - (x*(2^27 + 1) - x),
// and the rest), as long as no product overflows or falls below 2^-969.
VELQUIN_LANES void splitLanes(Vec x, Vec& high, Vec& low) {
  const Vec t = x * 134217729.0;  // 2^27 + 1, 0x41A0000002000000
  high = t - (t - x);
  low = x - high;
}

VELQUIN_LANES void exactProducts(Vec x, Vec y, Vec z, Vec& p, Vec& e, Vec& q, Vec& f) {
  Vec xh, xl, yh, yl, zh, zl;
  splitLanes(x, xh, xl);
  splitLanes(y, yh, yl);
  splitLanes(z, zh, zl);
  p = x * y;
  e = (((xh * yh - p) + xh * yl) + xl * yh) + xl * yl;
  q = z * z;
  f = ((zh * zh - q) + (zh + zh) * zl) + zl * zl;
}

// det = (p + e) - (q + f), for a moderate block: p and q agree to within
// a factor 2^40, so p - q is exact (Sterbenz) or loses nothing, and the
// rounding of e - f is 2^-65 of det at most.
VELQUIN_LANES Vec moderateDeterminant(Vec p, Vec e, Vec q, Vec f) { return (p - q) + (e - f); }

// (p + e) - (q + f) for any double-word values, with a relative error of
// at most 3u^2/(1 - 4u) (the accurate sum of two double-words of Joldes,
// Muller and Popescu, 2017: two TwoSums, two Fast2Sums), so its sign is
// exact and it is zero only when the sum is. Correct while no term falls
// below 2^-969, and an error there moves nothing that is not 2^-900 of the
// largest term.
VELQUIN_LANES Vec accurateDeterminant(Vec p, Vec e, Vec q, Vec f) {
  const Vec s = p - q;
  const Vec sb = s - p;
  const Vec sl = (p - (s - sb)) - (q + sb);
  const Vec t = e - f;
  const Vec tb = t - e;
  const Vec tl = (e - (t - tb)) - (f + tb);
  const Vec c = sl + t;
  const Vec vh = s + c;
  const Vec vl = c - (vh - s);
  return vh + (tl + vl);
}

// x = mantissa * 2^exponent with |mantissa| in [2, 8) and the exponent
// even, so that 2^(-exponent/2) = halfScale is exact; x = 0 gives a NaN
// mantissa and an infinite halfScale. Below 2^-1021 x is first scaled by
// 2^54. The scale 2^(1024 - e') for the exponent field with its lowest bit
// cleared, e', is the field xor all ones; e' is 2 to 2046 for x != 0.
VELQUIN_LANES void normalizedLanes(Vec x, Vec& mantissa, Vec& halfScale, Vec& exponent) {
  const Mask tiny = clearSign(x) < 0x1p-1021;                        // 0x0020000000000000
  const Vec scaled = select(tiny, x * 18014398509481984.0, x);      // 2^54
  const Vec field = andBits(scaled, splatBits(0x7FE0000000000000u));
  const Vec scale = xorBits(field, splatBits(infinityBits));
  mantissa = scaled * scale;
  halfScale = squareRoot(scale) * select(tiny, 134217728.0, 1.0);   // 2^27
  // 2^52 + e' as a double, less 2^52 + 1024 (+ 54 where scaled).
  const Vec biasedField = orBits(shiftRight52(field), splatBits(0x4330000000000000u));
  exponent = biasedField - select(tiny, 4503599627371574.0, 4503599627371520.0);
}

// X' = 2^-k X for the exponent of the largest |entry| (at least 2^-1022):
// scale = 2^-k, and X' = (as, bs, ds) has its largest |entry| in [2, 4)
// (for a block of subnormals, above 2^-52). Exact but for entries below
// 2^-1021 of the largest, which lose bits to the subnormals.
VELQUIN_LANES void scaledToLargest(Vec a, Vec b, Vec d, Vec& as, Vec& bs, Vec& ds, Vec& scale,
                                   Vec& k) {
  const Vec absA = clearSign(a), absB = clearSign(b), absD = clearSign(d);
  const Vec largestAD = select(absA < absD, absD, absA);
  const Vec largest = select(largestAD < absB, absB, largestAD);
  const Vec bounded = select(largest < smallestNormal, smallestNormal, largest);
  const Vec field = andBits(bounded, splatBits(infinityBits));
  scale = xorBits(field, splatBits(infinityBits));  // 2^(1024 - e)
  k = orBits(shiftRight52(field), splatBits(0x4330000000000000u)) - 4503599627371520.0;
  as = a * scale;
  bs = b * scale;
  ds = d * scale;
}

// On the scaled block, the formula's first steps, which cannot overflow
// there: delta' = a' - d', the half-gap r', and the eigenvalue of larger
// magnitude, big' = m' + sign(m') r' (no cancellation; |big'| is at least
// the largest |entry'|), with sign(m') (+1 for +-0, -1 for NaN).
VELQUIN_LANES void largerInMagnitude(Vec as, Vec bs, Vec ds, Vec& delta, Vec& r, Vec& signM,
                                     Vec& big) {
  const Vec m = (as + ds) * 0.5;
  delta = as - ds;
  r = squareRoot((bs * 4.0) * bs + delta * delta) * 0.5;
  signM = selectNested(m >= 0.0, 1.0, -1.0, -1.0);
  big = m + signM * r;
}

// The careful form for lanes with finite entries a, b, d: the inputs of
// the two logarithms, logarithm(x1, bias1) and logarithm(x2, bias2). One of
// x1, x2 is the determinant (firstFromDet or secondFromDet says which),
// whose logarithm less that of the other is ln lambda_small.
//
// Range: X' = 2^-k X with k from the largest |entry| (at least 2^-1022),
// which then lies in [2, 4) or, for a block of subnormals, above 2^-52. On
// X' the formula's steps give m' and r'; the eigenvalue of larger
// magnitude is m' + sign(m') r' (no cancellation, at least the largest
// |entry'|), and lambda1 is it when sign(m') is the sign of a - d, the
// formula's pairing with its angle, which stays the formula's. Scaling
// loses only entries below 2^-1021 of the largest: 2^-1074 of the
// eigenvalue.
//
// Determinant: a and d normalized apart (normalizedLanes), b by the
// geometric mean of their scales, so
//   det = 2^(ea + ed) * (an*dn - bn*bn),   bn = (b * 2^(-ea/2)) * 2^(-ed/2),
// with an*dn in [4, 64) exact and bn*bn exact while bn >= 2^-484 (below,
// it is 2^-960 of an*dn). bn above 8 makes det negative whatever its
// rounding; where it overflows the sum is NaN, as it is for a = 0 or
// d = 0; there det is -b*b, so 0 for b = 0 and any negative value else.
// Nonzero, |det| >= 2^-104 before the exponent (an, dn and bn near them
// are multiples of 2^-52), so x1 and x2 are 0, NaN, or normal.
//
// Positive definite blocks have det > 0 and m' > 0; a zero det gives
// ln 0 = -inf, a negative one or a negative lambda_big NaN, exactly as
// for the stored block. Cost: about 120 operations per lane, three square
// roots.
VELQUIN_LANES void carefulLanes(Vec a, Vec b, Vec d, Vec& x1, Vec& bias1, Vec& x2, Vec& bias2,
                               Mask& firstFromDet, Mask& secondFromDet) {
  Vec as, bs, ds, scale, k;
  scaledToLargest(a, b, d, as, bs, ds, scale, k);
  Vec delta, r, signM, big;
  largerInMagnitude(as, bs, ds, delta, r, signM, big);
  const Vec sigma = selectNested(a - d >= 0.0, 1.0, -1.0, -1.0);  // the formula's own

  Vec an, ah, ae, dn, dh, de;
  normalizedLanes(a, an, ah, ae);
  normalizedLanes(d, dn, dh, de);
  const Vec bn = (b * ah) * dh;
  Vec p, e, q, f;
  exactProducts(an, dn, bn, p, e, q, f);
  const Vec det = accurateDeterminant(p, e, q, f);
  const Vec zeroDiagonal = selectNested(b == 0.0, 0.0, -1.0, -1.0);
  const Vec x = select(isNaN(det), zeroDiagonal, det);

  const Mask bigFirst = signM == sigma;
  firstFromDet = notLanes(bigFirst);
  secondFromDet = bigFirst;
  const Vec bigBias = normalBias - k, detBias = normalBias - (ae + de);
  x1 = select(bigFirst, big, x);
  bias1 = select(bigFirst, bigBias, detBias);
  x2 = select(bigFirst, x, big);
  bias2 = select(bigFirst, detBias, bigBias);
}

// The group kinds: every lane plain; every lane plain or moderate (the
// split logarithm for normal x still serves); some lane careful or special
// (the whole logarithm).
constexpr int plainGroup = 0, moderateGroup = 1, carefulGroup = 2;

// For a group that is not all plain: each lane's logarithm inputs by its
// kind, in place of the formula's upper, lower and quotient where the
// kind asks; the biases stay normalBias outside careful lanes; which lanes
// are careful (whichCareful). Returns the group's kind. Moderate lanes
// cost about 40 operations, paid by the groups that hold one; careful
// lanes the rest, paid by theirs.
VELQUIN_LANES int otherKindInputs(Vec a, Vec b, Vec d, Vec& upper, Vec& lower, Vec& quotient,
                                  Vec& upperBias, Vec& lowerBias, Mask& upperFromDet,
                                  Mask& lowerFromDet, Mask& whichCareful) {
  // Plain or moderate; of those, moderate where one eigenvalue is below
  // 2^-10 of the other (the complement of plainLanes within the range).
  const Mask narrow = withinRatio(upper, lower, 0x1p-40);
  Mask upperDet = both(narrow, lower * 0x1p-10 >= upper);
  Mask lowerDet = both(narrow, upper * 0x1p-10 >= lower);
  if (anyLane(either(upperDet, lowerDet))) {
    Vec p, e, q, f;
    exactProducts(a, d, b, p, e, q, f);
    const Vec det = moderateDeterminant(p, e, q, f);
    upper = select(upperDet, det, upper);
    lower = select(lowerDet, det, lower);
  }
  Vec upperScale = normalBias, lowerScale = normalBias;
  int kind = moderateGroup;
  const Vec inf = splatBits(infinityBits);
  const Mask finite = both(both(clearSign(a) < inf, clearSign(b) < inf), clearSign(d) < inf);
  const Mask careful = both(finite, notLanes(narrow));
  if (!everyLane(narrow)) kind = carefulGroup;
  if (anyLane(careful)) {
    Vec x1, bias1, x2, bias2;
    Mask firstFromDet, secondFromDet;
    carefulLanes(a, b, d, x1, bias1, x2, bias2, firstFromDet, secondFromDet);
    upper = select(careful, x1, upper);
    lower = select(careful, x2, lower);
    upperScale = select(careful, bias1, upperScale);
    lowerScale = select(careful, bias2, lowerScale);
    upperDet = either(upperDet, both(careful, firstFromDet));
    lowerDet = either(lowerDet, both(careful, secondFromDet));
  }
  // The angle's quotient (2b)/delta is the stored block's to within one
  // rounding unless 2b overflowed; b/(delta/2) is the same number then.
  // Only careful and special lanes have |b| >= 2^1023: for an infinite b
  // the two quotients agree, and with an infinite or NaN a or d every
  // element is NaN whatever the angle.
  const Mask hugeB = clearSign(b) >= 0x1p1023;  // 0x7FE0000000000000
  if (anyLane(hugeB)) quotient = select(hugeB, b / ((a - d) * 0.5), quotient);
  upperBias = upperScale;
  lowerBias = lowerScale;
  upperFromDet = upperDet;
  lowerFromDet = lowerDet;
  whichCareful = careful;
  return kind;
}

// ln lambda_small in the lanes that took a determinant for g (gFromDet) or
// for h (hFromDet), from the logarithms of the inputs (x, bias) of each:
//   ln det - ln lambda_big, within 1.72u (|ln det| + |ln lambda_big|) +
//   u |ln lambda_small| + 4.5u (u = 2^-53: two logarithms of 0.86 ulp, the
//   difference, lambda_big's 3.5u and det's rounding), so within
//   117u max(1, |ln lambda_small|) where |ln lambda_big| <= 32 max(1,
//   |ln lambda_small|); a diagonal element takes c^2 or s^2 of it, and
//   its bound is about 1e-13 max(1, |ln lambda_small|) at least;
//   ln(det/lambda_big) where |ln lambda_big| is larger (the diagonal of
//   [1e300 0; 0 2]), a third logarithm, of the quotient of the inputs
//   with the bias normalBias + (det's bias - lambda_big's), within
//   1.72u |ln lambda_small| + 5.5u. The quotient is lambda_small in a
//   moderate lane and lies in [2^-107, 32) in a careful one (det's input in
//   [2^-104, 64), lambda_big's in [2, 8)), so it is a normal double;
//   a zero, negative or NaN det makes ln lambda_small -inf or NaN, which
//   never takes the third logarithm. Cost: a test; the third logarithm
//   and a division in the groups that hold such a lane.
VELQUIN_LANES void smallerFromDeterminant(Vec upper, Vec lower, Vec upperBias, Vec lowerBias,
                                          Vec& g, Vec& h, Mask gFromDet, Mask hFromDet) {
  const Vec g0 = g, h0 = h;
  g = select(gFromDet, g0 - h0, g0);
  h = select(hFromDet, h0 - g0, h0);
  const Vec smaller = clearSign(select(gFromDet, g, h));
  const Vec larger = clearSign(select(gFromDet, h0, g0));
  const Mask cancels = both(either(gFromDet, hFromDet),
                            larger > select(smaller < 1.0, 1.0, smaller) * 32.0);
  if (!anyLane(cancels)) return;
  const Vec det = select(gFromDet, upper, lower), big = select(gFromDet, lower, upper);
  const Vec bias = normalBias + (select(gFromDet, upperBias, lowerBias) -
                                 select(gFromDet, lowerBias, upperBias));
  const Vec quotientLog = logarithmCore(det / big, bias);
  g = select(both(cancels, gFromDet), quotientLog, g);
  h = select(both(cancels, hFromDet), quotientLog, h);
}

// The logarithm element by element: the lanes where the formula, right in
// the norm, loses an element's digits, and what their elements are made
// of instead. u = 2^-53 below; kappa_ij is an element's componentwise
// relative condition number, the sum over x = a, b, d of
// |(dL_ij/dx) x / L_ij|, and the bound 1e-13 max(1, kappa_ij) |L_ij| is
// 1e-13 max(|L_ij|, C_ij) with C_ij = kappa_ij |L_ij|.
//
// The off-diagonal. L12 = b D, with D = (ln l1 - ln l2)/(l1 - l2) the
// divided difference of ln at the eigenvalues, a positive number: L12 has
// b's sign. The formula's -((s c)(h - g)) (rotated) takes D from the
// difference of the logarithms g and h, each of the size of ln m, so its
// relative error is that of g - h, about
//   (1.72u (|g| + |h|) + 2u) / |g - h| + 4.5u t/((1 - t^2) atanh t):
// the logarithms' 0.86 ulp each, the roundings of m + f and m - f, and the
// errors of m and r in t = r/m. In a moderate or careful lane, whose
// smaller eigenvalue's logarithm is ln det - g (smallerFromDeterminant),
// the first term is about 4u (|g| + |h|) / |g - h| where g and h nearly
// agree, and the last is gone. Where g - h is small against |g| + |h| + 1
// that is large: the factor |ln m| / atanh t of nearly equal eigenvalues
// at any scale, and 2u/|g - h| near the identity; [2 1e-20; 1e-20 2] gave
// 0 for 5e-21.
// kappa12 >= 2, so the bound is 2e-13 |L12| at least: L12 depends on
// (a, b, d) only up to scale (log of cX is ln c I + log X), so its three
// terms (dL12/dx) x / L12 sum to 0, and b's is 1 + (b/r)^2 t F'(t)/F(t) >= 1,
// F(t) = atanh(t)/t increasing.
// Its own off-diagonal takes the lanes with b != 0 and
//   cancelling   256 |g - h| < |g + h| + 1 (128 in a careful lane)
// (|g + h| is |g| + |h| where g and h have one sign, and |g| + |h| =
// |g - h| where they do not), and the careful lanes with b != 0 and
//   tinyAngle    |b| < 2^-1001 |(a - d)/2| and 32 <= |g - h| < inf,
// where s c is subnormal, short of bits, or 0 where (2b)/delta
// underflowed, while L12 = (s c)(g - h) need not be: 5 * 2^-1075 of s c is
// up to 2^-52 |g - h| of a normal L12. Only a careful lane has
// |g - h| >= 32 (a ratio past 2^46); below it that is within 2^-47, and an
// underflowed s c leaves L12 below 2^-1071.
// Elsewhere the formula's off-diagonal stays, within: for a plain lane,
// 2u (|g| + |h| + 1)/|g - h| <= 514u, and 173u where R = 2^10 (|g| + |h|
// <= 597), with 4.5u * 74 (t/((1 - t^2) atanh t) at R = 2^10, less
// below), at most 524u + 11u (angle and products) = 1.19e-13 of L12; for a
// moderate lane (never cancelling: |g - h| >= ln 2^10 and |g + h| < 652)
// 4u * 94 + 13u < 400u; for a careful one 4u * 128 + 20u < 550u: within
// 0.62 of the bound.
//
// Method (dividedDifference): from the formula's own m = (a + d)/2 and r
// (the eigenvalues m +- r, within 3.5u), or for a careful lane from the
// block scaled to X' = 2^-k X by its largest |entry| (scaledToLargest,
// largerInMagnitude; then m' >= 1 but for a block of subnormals, where
// m' >= 2^-52), with t = r/m < 1 (every lane served has finite g and h, so
// is positive definite), D by
//   t <= 1/16      (atanh(t)/t)/m (atanhOverArgument): no difference;
//   cancelling, t > 1/16   ln(1 + x)/(2r), x = 2r/l2 = 2r l1/det in
//                  [2/15, 2^18] (|g - h| < 12), det = ad - b^2 from exact
//                  products (accurateDeterminant): ln(l1/l2) with no
//                  difference of two logarithms that nearly agree, as
//                  ln s + c/s where s + c = 1 + x exactly (TwoSum);
//   tinyAngle      |g - h|/(2r), which does not cancel.
// L12 = b D; for a careful lane b D = b' D' with b' = 2^-k b, as
// (b' 2^64)(D' 2^-64): b' 2^64 is exact and normal wherever L12 is above
// 2^-1072 (made from b 2^64 where b' is below 2^-960), and D' 2^-64 lies
// in [2^-67, 2^3], so the product rounds once.
// Error, relative to L12 where it is a normal double: t <= 1/16, t
// (= r (1/m)) 6.5u, atanh(t)/t 1.1u (its dependence on t's error is below
// 2t^2/3), m, 1/m, the product and b D u each: < 10u; cancelling, x within
// 8u (r 2.5u, l1 3.5u, det 3u^2, two roundings), which ln(1 + x), of
// condition x/((1 + x) ln(1 + x)) < 1, keeps, ln s 1.72u, c/s and the sum
// u, then r and two roundings: < 16u; tinyAngle, the formula's g - h
// (< 550u) and 3.5u. Below the normal doubles, an absolute error of
// 2^-1074 or so.
// Special cases: b = +-0 keeps the formula's zero: -0 for a*I, +0 for a
// diagonal block; NaN and infinite g or h (a block with a NaN or infinite
// entry, or one that is not positive definite) are never cancelling or
// tinyAngle, and keep the formula's result.
//
// The diagonals. In a plain lane m - f carries the errors of m and r,
// u m + 2.5u r, so lambda_small is off by up to 1.75u R of itself
// (R = lambda_big/lambda_small <= 2^10), and its logarithm by as much. A
// diagonal element takes c^2 (or s^2 <= c^2) of that, while its bound is
// at least 1e-13 c^4 (c^2 + s^2 R) (the term of d, or of a:
// (s^2 l1 + c^2 l2)(s^4/l1 + 2 s^2 c^2 phi + c^4/l2) for L22 where
// delta >= 0), c^2 >= 1/2: where s^2 R is small and R large, 1.75u R is
// more than the bound (the diagonal of [1024 1e-3; 1e-3 1.2]). So the
// lanes that are not careful with
//   smallAngle   |theta| < 0.05 (s^2 < 0.0025) and 5.9 < |g - h| < 7
// (R from 365 to past the plain lanes' 2^10) take ln(det/lambda_big),
// det = a*d - b*b in doubles and lambda_big = m + r as the formula makes
// it, for the smaller of g and h, and the rotation again: there
// |b| < 0.0502 |a - d|, so b^2/det <= 0.00252 R < 2.8, det rounds to
// within (ad + b^2)/det u + u < 7.5u and the quotient, a normal double
// (the lane's eigenvalues lie in [2^-470, 2^430]), within 12u of
// lambda_small, then 0.86 ulp for the logarithm. Elsewhere the error is
// within 0.71 of the bound: for R <= 365, 1.75u 365 against 1e-13
// c^2 (c^2 + s^2 R) >= 1e-13 (at s = 0); for s^2 >= 0.0025, 1.75u R
// against 1e-13 c^2 (c^2 + s^2 R), at R = 2^10 0.56. (A moderate or careful
// lane's smaller eigenvalue is det's; smallerFromDeterminant.)
//
// Where they are found: in the rotation step, by a test without a branch
// on theta, its sine s, g and h (elementLanes, whose s^2 and h - g are the
// rotation's own products), wider than ownElements' own: cancelling by
// 256 where angle > 0 (the blocks a I and
// the diagonal ones keep the formula's zero, and a field of isotropic
// tensors is full of them), or s^2 < 0.0025 (which holds wherever
// angle < 0.05 does: sin^2 0.05 < 0.002499) with |gap - 6.5| < 0.625
// (wherever 5.9 < gap < 7 does; gap - 6.5 is exact there), in fewer
// operations; false for a NaN gap. Each group keeps its such lanes as
// bits; once the batch is stored, those lanes, and the careful ones, are
// gathered block by block, across the batches, until they fill a group of
// their own, whose elements ownElements makes, each lane by its own exact
// test, and writes over the rotation's: one group of ownElements for every
// laneCount such blocks, wherever they fall (the stack driver's Pending),
// rather than one for each group that holds one; a group whose every lane
// is gathered is made where it is.
//
// cancellingLanes is the one cancelling test of both, on theta,
// gap = |g - h| and level = |g + h| + 1.
VELQUIN_LANES Mask cancellingLanes(Vec theta, Vec gap, Vec level) {
  return both(clearSign(theta) > 0.0, gap * 256.0 < level);
}

VELQUIN_LANES Mask elementLanes(Vec theta, Vec s, Vec g, Vec h) {
  const Vec sineSquared = s * s, gap = clearSign(h - g);
  const Mask cancelling = cancellingLanes(theta, gap, clearSign(g + h) + 1.0);
  return either(cancelling, both(sineSquared < 0.0025, clearSign(gap - 6.5) < 0.625));
}

// ln(l1/l2) = ln(1 + x), x = 2r/l2 = 2r l1/det, as ln s + c/s with
// s + c = 1 + x exactly (Knuth's TwoSum).
VELQUIN_LANES Vec logOfRatio(Vec r, Vec big, Vec det) {
  const Vec x = (r + r) * (big / det);
  const Vec sum = 1.0 + x;
  const Vec xPart = sum - 1.0;
  const Vec lost = (1.0 - (sum - xPart)) + (x - xPart);
  return logarithmCore(sum, normalBias) + lost / sum;
}

// D for eigenvalues m +- r, the larger `big`, of the block (x, y, z)
// (unscaled, or scaled by a power of two): (atanh(t)/t)/m for t = r/m <=
// 1/16, else ln(l1/l2)/(2r), of a quotient in the lanes `fromQuotient`
// (with the determinant from exact products) and `otherLog` in the
// others, each made only where some lane takes it. t and the first as
// products of 1/m: one division where no lane takes the second.
VELQUIN_LANES Vec dividedDifference(Vec x, Vec y, Vec z, Vec m, Vec r, Vec big, Mask lanes,
                                    Mask fromQuotient, Vec otherLog) {
  const Vec inverse = 1.0 / m;
  const Vec t = r * inverse;
  const Mask near = t <= 0.0625;
  Vec divided = atanhOverArgument(t * t) * inverse;
  const Mask apart = both(lanes, notLanes(near));
  if (anyLane(apart)) {
    Vec logRatio = otherLog;
    const Mask apartQuotient = both(apart, fromQuotient);
    if (anyLane(apartQuotient)) {
      Vec p, e, q, f;
      exactProducts(x, z, y, p, e, q, f);
      logRatio = select(apartQuotient, logOfRatio(r, big, accurateDeterminant(p, e, q, f)),
                        otherLog);
    }
    divided = select(apart, logRatio / (r + r), divided);
  }
  return divided;
}

// The elements of one gathered group, `group` its four elements as
// loadBlocks takes them, theta, g and h the steps', `careful` its careful
// lanes (null where it has none), in place of the rotation's l11,
// l12, l22 where the lane needs them: its other lanes from the formula's
// own eigenvalues m +- r, its careful ones from the block scaled to
// X' = 2^-k X, where b' 2^64 and D' 2^-64 keep every bit.
VELQUIN_LANES void ownElements(const double* group, Vec theta, Vec g, Vec h, const Mask* careful,
                               Vec& l11, Vec& l12, Vec& l22) {
  Vec a, m21, b, d;
  loadBlocks(group, a, m21, b, d);
  const Vec m = (a + d) * 0.5, r = halfGapOf(a, b, d), big = m + r;
  const Vec angle = clearSign(theta), gap = clearSign(g - h), level = clearSign(g + h) + 1.0;
  Mask smallAngle = both(angle < 0.05, both(gap > 5.9, gap < 7.0));
  Mask cancelling = cancellingLanes(theta, gap, level);
  if (careful != nullptr) {
    smallAngle = both(smallAngle, notLanes(*careful));
    cancelling = both(cancelling, notLanes(*careful));
  }
  // smallAngle: the smaller logarithm from det/lambda_big, and the
  // rotation again.
  if (anyLane(smallAngle)) {
    const Vec smaller = logarithmCore((a * d - b * b) / big, normalBias);
    const Mask gSmaller = g < h;
    Vec r11, r12, r22;
    rotated(theta, select(gSmaller, smaller, g), select(gSmaller, h, smaller), r11, r12, r22);
    l11 = select(smallAngle, r11, l11);
    l12 = select(smallAngle, r12, l12);
    l22 = select(smallAngle, r22, l22);
  }
  // cancelling: b D.
  if (anyLane(cancelling)) {
    const Vec divided = dividedDifference(a, b, d, m, r, big, cancelling, cancelling, gap);
    l12 = select(cancelling, b * divided, l12);
  }
  if (careful == nullptr) return;
  // The careful lanes: cancelling by 128 (with b != 0), or tinyAngle.
  const Mask nonzeroB = clearSign(b) > 0.0;
  const Mask tinyAngle = both(both(gap >= 32.0, gap < splatBits(infinityBits)),
                              clearSign(b) < clearSign(a * 0.5 - d * 0.5) * 0x1p-1001);
  const Mask carefulCancelling = both(both(*careful, nonzeroB), gap * 128.0 < level);
  const Mask own = either(carefulCancelling, both(both(*careful, nonzeroB), tinyAngle));
  if (!anyLane(own)) return;
  Vec as, bs, ds, scale, k;
  scaledToLargest(a, b, d, as, bs, ds, scale, k);
  Vec delta, rs, signM, bigS;
  largerInMagnitude(as, bs, ds, delta, rs, signM, bigS);
  const Vec scaledDivided =
      dividedDifference(as, bs, ds, (as + ds) * 0.5, rs, bigS, own, carefulCancelling, gap);
  const Vec boostedB = select(clearSign(bs) < 0x1p-960, (b * 0x1p64) * scale, bs * 0x1p64);
  l12 = select(own, boostedB * (scaledDivided * 0x1p-64), l12);
}

// The exponential's careful form, for the lanes with finite entries whose
// computed eigenvalues leave [-708, 709] (carefulExpLanes).
//
// Where the formula fails there. Above 709.78 an eigenvalue's exponential
// overflows, and then a rotation coefficient 0 (a diagonal block) makes
// 0 * inf = NaN, and a small one, with s^2 e^lambda still finite, is lost
// to the infinity; below -708 the exponentials and their products are
// subnormal or zero. Entries past about 2^510 overflow the formula's
// squares, which makes its eigenvalues infinite even where one is
// moderate, and where one eigenvalue lies far below -708 and the other
// near 0, m + f cancels to ulps of the first.
//
// Eigenvalues: on X' = 2^-k X (scaledToLargest), the one of larger
// magnitude, big' (largerInMagnitude), and the other, det'/big', with
// det' = a'd' - b'^2 from exact products, rounded once (accurateDeterminant);
// scaled back by dividing by 2^-k, exactly (one beyond the doubles is +-inf,
// whose exponential is saturated anyway). det' loses only what falls below
// 2^-969 on X', which moves the eigenvalue by at most 2^-52 of 1: each
// eigenvalue is within a few ulps of itself, or of 1 where it is smaller.
// The angle and the pairing come from b/((a - d)/2) and its sign, which
// are the formula's (2b)/(a - d) wherever that does not overflow, and the
// half-gap from b and (a - d)/2 alone (halfGap).
//
// Result: every product of a rotation coefficient and an exponential is
// one exponential of a sum,
//   c^2 e^l = e^(l + 2 ln c),   s^2 e^l = e^(l + 2 ln|s|),
// so it overflows, underflows or vanishes (ln 0 = -inf) exactly where the
// product does; each diagonal element is the sum of two of these. The
// off-diagonal s c (e^l1 - e^l2), where both may overflow, is
//   +-e^(l_upper + ln|s| + ln c + ln(1 - e^-2r)),
// with 1 - e^-2r from exponentialMinusOneNearZero where 2r < 0.34, so
// without cancellation. The eigenvalues are first clamped to +-2^13,
// beyond which each of these exponentials over- or underflows whatever its
// coefficient (2 ln|s| >= -1489), so no sum is inf - inf.
// Error: each element within a few ulps times the size of its exponents,
// |l| + |2 ln|s||, of itself (about 2^-52 (8|l| + 1500) at most); no NaN.
// An eigenvalue past [-708, 709] makes max|Y| at least 708/2.5, so that is
// below 2^-52 (20 + 5.3) max|Y| < 6e-15 max|Y|, inside the closed form's
// 8.3e-15 max(1, max|Y|) (lane_closed_form.h).
// Cost: five logarithms, six exponentials, an arctangent, a sine and a
// cosine and about 80 operations more per lane, paid by the groups that
// hold such a block.
VELQUIN_LANES Vec clampedEigenvalue(Vec lambda) {
  const double bound = 8192.0;  // 0x40C0000000000000
  return select(lambda > bound, bound, select(lambda < -bound, -bound, lambda));
}

// r = sqrt(b^2 + h^2), h = (a - d)/2, within a few ulps for any finite b
// and h: both scaled by the power of two of the larger (as in
// scaledToLargest), so that neither square overflows and the smaller is
// lost only where it is below 2^-1021 of the larger. (The block's own
// scaling, by its largest entry, loses a subnormal b beside diagonals near
// the largest double, where r = |b| decides an element e^l s c (1 - e^-2r).)
VELQUIN_LANES Vec halfGap(Vec b, Vec h) {
  const Vec absB = clearSign(b), absH = clearSign(h);
  const Vec larger = select(absB < absH, absH, absB);
  const Vec bounded = select(larger < smallestNormal, smallestNormal, larger);
  const Vec scale = xorBits(andBits(bounded, splatBits(infinityBits)), splatBits(infinityBits));
  const Vec bs = b * scale, hs = h * scale;
  return squareRoot(bs * bs + hs * hs) / scale;
}

VELQUIN_LANES void carefulExponential(Vec a, Vec b, Vec d, Vec& e11, Vec& e12, Vec& e22) {
  Vec as, bs, ds, scale, k;
  scaledToLargest(a, b, d, as, bs, ds, scale, k);
  Vec delta, r, signM, big;
  largerInMagnitude(as, bs, ds, delta, r, signM, big);
  Vec p, e, q, f;
  exactProducts(as, ds, bs, p, e, q, f);
  const Vec other = accurateDeterminant(p, e, q, f) / big;
  const Mask bigIsUpper = signM > 0.0;
  const Vec upper = clampedEigenvalue(select(bigIsUpper, big, other) / scale);
  const Vec lower = clampedEigenvalue(select(bigIsUpper, other, big) / scale);
  // The angle's quotient as b/((a - d)/2) of the stored block: of the
  // same rounding as the formula's (2b)/(a - d), and neither part
  // overflows nor, as b' might, loses bits to the subnormals.
  const Vec halfDelta = (a * 0.5 - d * 0.5) + 0.0;  // +0 for a = -0, d = +0 (eigenvalues())
  const Mask firstIsUpper = halfDelta >= 0.0;  // sigma = +1: m + f is the upper one
  const Vec first = select(firstIsUpper, upper, lower);
  const Vec second = select(firstIsUpper, lower, upper);

  const Vec quotient = b / halfDelta;
  Vec s, c;
  sineCosine(halfAngle(arctangent(quotient)), s, c);
  // Below 2^-500, s = theta = quotient/2 to the last bit, but the quotient
  // and its half lose bits to the subnormals where b is tiny: there
  // ln|s| = ln|b| - ln|(a - d)/2| - ln 2 instead, from numbers that are
  // exact.
  const Mask tinyAngle = clearSign(quotient) < 0x1p-500;  // 0x20B0000000000000
  const Vec lnTiny = (logarithm(clearSign(b)) - logarithm(clearSign(halfDelta))) - ln2hi;
  const Vec lnS = select(tinyAngle, lnTiny - ln2lo, logarithm(clearSign(s)));
  const Vec lnC = logarithm(c);
  const Vec lnS2 = lnS + lnS, lnC2 = lnC + lnC;
  e11 = exponential(first + lnC2) + exponential(second + lnS2);
  e22 = exponential(second + lnC2) + exponential(first + lnS2);

  const Vec gap = halfGap(b, halfDelta) * 2.0;  // upper - lower
  const Vec oneLessRatio =
      select(gap < 0.34, -exponentialMinusOneNearZero(-gap), 1.0 - exponential(-gap));
  const Vec magnitude = exponential((upper + (lnS + lnC)) + logarithm(oneLessRatio));
  // The formula's -((s c)(h - g)), zeros' signs included: h - g is
  // negative where the first eigenvalue is the upper one (delta' + 0 has
  // no sign bit) and they differ (0 - gap has one; +0 for a zero gap).
  // In bits, not by a select: a select here becomes a masked operation on
  // a spilled value.
  const Vec sign = splatBits(signBitMask);
  const Vec signS = orBits(1.0, andBits(s, sign));
  const Vec bothHold = andBits(0.0 - gap, xorBits(halfDelta + 0.0, sign));
  const Vec difference = orBits(1.0, andBits(bothHold, sign));
  e12 = -((signS * difference) * magnitude);
}

// The lanes carefulExponential serves: finite entries, and eigenvalues of
// the formula outside expPlainLanes.
VELQUIN_LANES Mask carefulExpLanes(Vec a, Vec b, Vec d, Vec upper, Vec lower) {
  const Vec inf = splatBits(infinityBits);
  const Mask finite = both(both(clearSign(a) < inf, clearSign(b) < inf), clearSign(d) < inf);
  return both(finite, notLanes(expPlainLanes(upper, lower)));
}
