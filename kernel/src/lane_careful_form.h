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
// path. Moderate and careful blocks have normwise errors of a few u.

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
// kind asks; the biases stay normalBias outside careful lanes. Returns
// the group's kind. Moderate lanes cost about 40 operations, paid by the
// groups that hold one; careful lanes the rest, paid by theirs.
VELQUIN_LANES int otherKindInputs(Vec a, Vec b, Vec d, Vec& upper, Vec& lower, Vec& quotient,
                                  Vec& upperBias, Vec& lowerBias, Mask& upperFromDet,
                                  Mask& lowerFromDet) {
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
  return kind;
}

// ln lambda_small = ln det - ln lambda_big in the lanes that took a
// determinant for g (gFromDet) or for h (hFromDet).
VELQUIN_LANES void smallerFromDeterminant(Vec& g, Vec& h, Mask gFromDet, Mask hFromDet) {
  const Vec g0 = g, h0 = h;
  g = select(gFromDet, g0 - h0, g0);
  h = select(hFromDet, h0 - g0, h0);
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
