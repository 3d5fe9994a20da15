// The kernel's own ln, exp, atan, sin and cos, written once over lanes of
// doubles: the first layer of the kernel's arithmetic, under the closed
// form (lane_closed_form.h) and the stack driver (lane_stack.h).
//
// Each path's source includes, inside its own namespace, its bindings
// (<isa>_lanes.h), which define the lane types and operations below, and
// then these layers, so the same text becomes the portable (one lane),
// SSE2, AVX2, AVX-512F and NEON code. No include guard: once per path.
//
//   Vec                 lanes of double; converts implicitly from a double
//   Mask                one truth value per lane
//   laneCount           lanes per Vec
//   + - * /, unary -    IEEE operations lane by lane (- flips the sign bit)
//   < <= > >= ==        ordered comparisons (false when either is NaN)
//   isNaN, either, both unordered test; or, and of two masks
//   anyLane, everyLane  whether a mask holds in some lane, in every lane
//   laneBits            a mask as an integer, bit i for lane i
//   select(m, t, f)     t where m holds, else f
//   zeroUnless(m, x)    x where m holds, else +0 (select(m, x, 0), cheaper)
//   selectIsBlend       whether select is one instruction (else and/andnot/or)
//   squareRoot          the IEEE square root
//   clearSign           clears the sign bit
//   splatBits(u)        every lane holds the bit pattern u
//   andBits, orBits,    on the bit patterns
//   xorBits
//   addBits             64-bit integer add of the bit patterns
//   shiftRight52,       logical shifts of the bit patterns by 52
//   shiftLeft52
//   loadLanes,          laneCount consecutive doubles <-> lanes
//   storeLanes
//   loadBlocks,         laneCount consecutive blocks <-> lanes of each
//   storeBlocks         element (see lane_stack.h)
//
// Everything below is additions, multiplications, divisions, square roots,
// comparisons, selections and bit operations, each correctly rounded or
// exact by IEEE 754, in a fixed order: with contraction off, every lane
// width gives the same bits. Coefficients come from
// kernel/math/derive/derive_coefficients.py (minimax by Remez in 80 digits,
// rounded to double); each constant carries its bit pattern. The largest
// errors quoted are those the MPFR test measures over its samples, in ulps
// of the exact value.

constexpr uint64_t signBitMask = 0x8000000000000000u;
constexpr uint64_t infinityBits = 0x7FF0000000000000u;
// The one NaN every NaN result of the closed form is made into.
constexpr uint64_t quietNaNBits = 0x7FF8000000000000u;
constexpr double smallestNormal = 0x1p-1022;

// ln 2 = ln2hi + ln2lo, ln2hi with 32 significant bits, so that k*ln2hi is
// exact for every |k| < 2^21: fdlibm's ln2_hi and ln2_lo.
constexpr double ln2hi = 0.6931471803691238;      // 0x3FE62E42FEE00000
constexpr double ln2lo = 1.9082149292705877e-10;  // 0x3DEA39EF35793C76

// ln x for every double.
//
// Reduction: x = 2^k * y with y in [c, 2c), c = 0x3FE6A09E667F3BCD just
// below sqrt(2)/2, found by adding bits(1) - bits(c) to the bit pattern,
// so that the exponent field is k + 1023 and the fraction field plus bits(c)
// is y. Subnormals are first scaled by 2^54. f = y - 1 is exact (Sterbenz).
// Approximation: s = f/(2 + f), ln(1 + f) = 2s + s*R with R = z*P(z),
// z = s^2 <= 0.02944, P of degree 6 (error of the function 2^-57.6). As
// 2s = f - s*f = f - hfsq + s*hfsq with hfsq = f*f/2, it is summed as
//   ln x = s*(hfsq + R) + k*ln2lo - hfsq + f + k*ln2hi,
// small terms first; k*ln2hi is exact (ln2hi has 32 significant bits and
// |k| < 2^21), ln2lo = ln 2 - ln2hi.
// Error: below one ulp; largest measured 0.860 ulp.
// Special cases: ln(+-0) = -inf, ln(x < 0) = NaN, ln(+inf) = +inf,
// ln(NaN) = NaN, ln 1 = +0.
// Method from fdlibm's e_log.c (Sun Microsystems): y between about
// sqrt(2)/2 and sqrt(2), s = f/(2 + f) with R summed odd and even in z,
// the sum through hfsq in fdlibm's order (fdlibm shortens it for small
// f) and its split of ln 2. The coefficients are the kernel's own Remez
// fit, and so is the bias that moves k.
//
// logarithmCore is the reduction and approximation for positive normal
// finite x, in two steps (logarithmReduce, up to the division, and
// logarithmFinish); its exponent bias is an argument, so a caller can add
// a whole multiple of ln 2 exactly. logarithm adds the rest.
VELQUIN_LANES void logarithmReduce(Vec x, Vec bias, Vec& f, Vec& s, Vec& k) {
  const uint64_t cBits = 0x3FE6A09E667F3BCDu;
  const uint64_t oneBits = 0x3FF0000000000000u;
  const Vec u = addBits(x, splatBits(oneBits - cBits));
  // 2^52 + the exponent field, minus 2^52 + bias: an exact small integer.
  const Vec field = orBits(shiftRight52(u), splatBits(0x4330000000000000u));  // 0x1p52
  k = field - bias;
  const Vec y = addBits(andBits(u, splatBits(0x000FFFFFFFFFFFFFu)), splatBits(cBits));
  f = y - 1.0;
  s = f / (2.0 + f);
}

VELQUIN_LANES Vec logarithmFinish(Vec f, Vec s, Vec k) {
  const double p0 = 0.666666666666667;          // 0x3FE5555555555558
  const double p1 = 0.3999999999989918;         // 0x3FD99999999952A7
  const double p2 = 0.2857142862610614;         // 0x3FD2492492DF707D
  const double p3 = 0.22222211115829438;        // 0x3FCC71C62DEFBCDC
  const double p4 = 0.1818289036919007;         // 0x3FC7462B656980EE
  const double p5 = 0.15331684005560064;        // 0x3FC39FE2DEFB80C8
  const double p6 = 0.1461687569830097;         // 0x3FC2B5A867783119
  const Vec hfsq = (0.5 * f) * f;
  const Vec z = s * s;
  const Vec w = z * z;
  const Vec odd = z * (p0 + w * (p2 + w * (p4 + w * p6)));
  const Vec even = w * (p1 + w * (p3 + w * p5));
  const Vec r = odd + even;
  return (((s * (hfsq + r) + k * ln2lo) - hfsq) + f) + k * ln2hi;
}

// The exponent bias of the reduction for a normal x (2^52 + 1023), and for
// a subnormal x scaled by 2^54 (2^52 + 1023 + 54).
constexpr double normalBias = 0x1p52 + 1023;
constexpr double subnormalBias = 0x1p52 + 1077;

VELQUIN_LANES Vec logarithmCore(Vec x, Vec bias) {
  Vec f, s, k;
  logarithmReduce(x, bias, f, s, k);
  return logarithmFinish(f, s, k);
}

// ln(x * 2^(normalBias - bias)) for every double x and a whole bias within
// 2^20 of normalBias, the bias moving k exactly; logarithm(x) is it for
// normalBias. In logarithmCore's two steps too (logarithmOfAnyReduce and
// logarithmOfAnyFinish), for batches.
VELQUIN_LANES void logarithmOfAnyReduce(Vec x, Vec bias, Vec& f, Vec& s, Vec& k) {
  const Mask subnormal = x < smallestNormal;
  const Vec scaled = select(subnormal, x * 0x1p54, x);
  logarithmReduce(scaled, bias + zeroUnless(subnormal, subnormalBias - normalBias), f, s, k);
}

VELQUIN_LANES Vec logarithmOfAnyFinish(Vec x, Vec f, Vec s, Vec k) {
  Vec result = logarithmFinish(f, s, k);
  const Vec inf = splatBits(infinityBits);
  result = select(x == 0.0, -inf, result);
  result = select(x == inf, inf, result);
  return select(either(x < 0.0, isNaN(x)), splatBits(quietNaNBits), result);
}

VELQUIN_LANES Vec logarithm(Vec x, Vec bias) {
  Vec f, s, k;
  logarithmOfAnyReduce(x, bias, f, s, k);
  return logarithmOfAnyFinish(x, f, s, k);
}

VELQUIN_LANES Vec logarithm(Vec x) { return logarithm(x, normalBias); }

// e^x for every double.
//
// Reduction: x = k*ln2 + r with k = x/ln2 rounded to the nearest integer
// (by adding and subtracting 1.5*2^52), so |r| <= ln2/2 (1 + 2^-40) for
// |x| <= 800. r = hi - lo with hi = x - k*ln2hi exact (Sterbenz; k*ln2hi is
// exact) and lo = k*ln2lo; r is rounded once, and what that rounding lost,
// c = (hi - r) - lo, is carried along.
// Approximation: e^r = 1 + r + r^2*P(r), P of degree 10 (error of the
// function 2^-61.0), by Estrin's scheme, summed as
//   y = w + ((((1 - w) + r) + c) + r^2*P(r)),   w = 1 + r,
// where (1 - w) + r is exactly the rounding error of w: y, in [0.7, 1.42],
// is rounded about once.
// Scaling: e^x = y*2^k, 2^k made from the bits of k + 1023. Where the
// result need not be a normal double, x is first clamped to [-800, 800]
// (e^800 overflows and e^-800 underflows to zero whatever y is) and 2^k is
// applied in two steps of at most 2^578, 2^j with j = k/2 rounded and then
// 2^(k - j): the first is exact, the second rounds once, into the
// subnormals or to +inf.
// Error: below one ulp; largest measured 0.748 ulp.
// Special cases: e^+-0 = 1, e^-inf = +0, e^+inf = +inf, e^NaN = NaN;
// e^x overflows to +inf above ln(largest double) = 709.78..., and
// underflows through the subnormals to +0 below -745.13....
// The reduction follows fdlibm (Sun Microsystems): r = hi - lo with
// hi = x - k*ln2hi and lo = k*ln2lo, e_exp.c's 1/ln 2 and split of ln 2,
// and what r's rounding lost carried as s_expm1.c carries it. The
// polynomial (e_exp.c's approximation is a rational function), its sum
// and the scaling are the kernel's own, the coefficients its own Remez
// fit.
//
// exponentialCore is the reduction and approximation, y and k + 1.5*2^52
// (`shifted`), for |x| <= 800; exponentialInRange adds the one-step
// scaling, for x in [-708, 709], where e^x is a normal double; exponential
// is e^x for every double. Within [-708, 709] the two give the same bits.
constexpr double roundingShifter = 0x1.8p52;  // 1.5*2^52, 0x4338000000000000

// P(r) = (e^r - 1 - r)/r^2 on |r| <= ln2/2 (1 + 2^-40).
VELQUIN_LANES Vec exponentialPolynomial(Vec r) {
  const double p0 = 0.5;                      // 0x3FE0000000000000
  const double p1 = 0.1666666666666667;       // 0x3FC5555555555557
  const double p2 = 0.041666666666666616;     // 0x3FA555555555554E
  const double p3 = 0.008333333333326167;     // 0x3F811111111100EE
  const double p4 = 0.0013888888888917957;    // 0x3F56C16C16C1A074
  const double p5 = 0.00019841269874720845;   // 0x3F2A01A01ABDF014
  const double p6 = 2.48015872457458e-05;     // 0x3EFA01A01906233C
  const double p7 = 2.75572555141901e-06;     // 0x3EC71DE024B40C4E
  const double p8 = 2.755734961682119e-07;    // 0x3E927E510DAA018A
  const double p9 = 2.510517364046149e-08;    // 0x3E5AF4DB8A9BE877
  const double p10 = 2.088937469567459e-09;   // 0x3E21F19F404E2FCC
  const Vec z = r * r;
  const Vec z2 = z * z;
  const Vec pairs03 = (p0 + p1 * r) + (p2 + p3 * r) * z;
  const Vec pairs47 = (p4 + p5 * r) + (p6 + p7 * r) * z;
  const Vec pairs810 = (p8 + p9 * r) + p10 * z;
  return (pairs03 + pairs47 * z2) + pairs810 * (z2 * z2);
}

VELQUIN_LANES Vec exponentialCore(Vec x, Vec& shifted) {
  const double invLn2 = 1.4426950408889634;  // 0x3FF71547652B82FE
  shifted = x * invLn2 + roundingShifter;
  const Vec k = shifted - roundingShifter;
  const Vec hi = x - k * ln2hi;
  const Vec lo = k * ln2lo;
  const Vec r = hi - lo;
  const Vec lost = (hi - r) - lo;
  const Vec w = 1.0 + r;
  return w + ((((1.0 - w) + r) + lost) + (r * r) * exponentialPolynomial(r));
}

// 2^k from k + 1.5*2^52 (whose low bits hold k), for k + 1023 in [1, 2046].
VELQUIN_LANES Vec powerOfTwo(Vec shifted) { return shiftLeft52(addBits(shifted, splatBits(1023))); }

VELQUIN_LANES Vec exponentialInRange(Vec x) {
  Vec shifted;
  const Vec y = exponentialCore(x, shifted);
  return y * powerOfTwo(shifted);
}

VELQUIN_LANES Vec exponential(Vec x) {
  const Vec clamped = select(x > 800.0, 800.0, select(x < -800.0, -800.0, x));  // NaN stays
  Vec shifted;
  const Vec y = exponentialCore(clamped, shifted);
  const Vec k = shifted - roundingShifter;
  const Vec halfShifted = k * 0.5 + roundingShifter;
  const Vec restShifted = (k - (halfShifted - roundingShifter)) + roundingShifter;
  return (y * powerOfTwo(halfShifted)) * powerOfTwo(restShifted);
}

// e^x - 1 for |x| <= ln2/2, where it needs no reduction: x + x^2*P(x),
// within about an ulp of e^x - 1 however small x is.
// Error: about one ulp, as x^2*P(x), up to a fifth of the result, carries
// roundings of its own; largest measured 1.04 ulp (near ln2/2), 0.99 on
// [-ln2/2, 0], where the careful exponential takes it, and never more
// than one double from the correctly rounded result.
VELQUIN_LANES Vec exponentialMinusOneNearZero(Vec x) { return x + (x * x) * exponentialPolynomial(x); }

// tanh(x)/x for |x| <= 1/16, from z = x^2: the factor that makes the
// divided difference (e^l1 - e^l2)/(l1 - l2) of nearly equal eigenvalues
// from (e^l1 + e^l2)/2, which does not cancel (lane_closed_form.h).
//
// Approximation: the Taylor series in z = x^2 <= 2^-8 to z^5 (1 + z*P(z),
// P of degree 4; kernel/math/derive),
//   1 - z/3 + 2z^2/15 - 17z^3/315 + 62z^4/2835 - 1382z^5/155925,
// whose terms alternate and fall by a factor of about 0.4z, so what is
// left out is below the first term dropped, 21844 z^6/6081075 <= 2^-56.1.
// Summed as 1 + z*P(z), z*P(z) <= 2^-9.5: rounded about once.
// Error: below one ulp; largest measured 0.616 ulp.
VELQUIN_LANES Vec tanhOverArgument(Vec z) {
  const double p1 = -0.3333333333333333;     // 0xBFD5555555555555
  const double p2 = 0.13333333333333333;     // 0x3FC1111111111111
  const double p3 = -0.05396825396825397;    // 0xBFABA1BA1BA1BA1C
  const double p4 = 0.021869488536155203;    // 0x3F9664F4882C10FA
  const double p5 = -0.008863235529902197;   // 0xBF8226E355E6C23D
  const Vec w = z * z;
  return 1.0 + z * ((p1 + p2 * z) + w * ((p3 + p4 * z) + w * p5));
}

// atanh(t)/t for |t| <= 1/16, from z = t^2: the factor that makes the
// divided difference (ln l1 - ln l2)/(l1 - l2) = (atanh(t)/t)/m of nearly
// equal eigenvalues m +- r, t = r/m, from m alone, with no difference to
// cancel (lane_careful_form.h).
//
// Approximation: 1 + z*P(z), z <= 2^-8, P of degree 4, minimax (error of
// the function 2^-60.7; kernel/math/derive). z*P(z) <= 2^-9.5, so the sum
// is rounded about once.
// Error: below one ulp; largest measured 0.503 ulp.
VELQUIN_LANES Vec atanhOverArgument(Vec z) {
  const double p0 = 0.3333333333333335;      // 0x3FD5555555555558
  const double p1 = 0.19999999999823562;     // 0x3FC999999998A149
  const double p2 = 0.14285714646886435;     // 0x3FC249249A0AB52F
  const double p3 = 0.11110852449432153;     // 0x3FBC719BB7028A81
  const double p4 = 0.0916644842504608;      // 0x3FB77752DA0F78BF
  const Vec w = z * z;
  return 1.0 + z * ((p0 + p1 * z) + w * ((p2 + p3 * z) + w * p4));
}

// select(m, to, previous) where `previous` holds `from` in every lane in
// which m holds, as in nested intervals (each mask implies the one before):
// without a blend instruction, one xor with from ^ to is cheaper.
VELQUIN_LANES Vec selectNested(Mask m, double to, Vec previous, double from) {
  if constexpr (selectIsBlend) return select(m, to, previous);
  return xorBits(previous, zeroUnless(m, xorBits(from, to)));
}

// v1, v2 or v3 in the lanes where r1, r2 or r3 is the last of the nested
// masks r1 >= r2 >= r3 that holds, +0 where none does.
VELQUIN_LANES Vec intervalConstant(Mask r1, Mask r2, Mask r3, double v1, double v2, double v3) {
  return selectNested(r3, v3, selectNested(r2, v2, zeroUnless(r1, v1), v1), v2);
}

// atan x for every double.
//
// Reduction on |x|, by the interval it lies in, to t = (|x| - c)/(1 + c|x|)
// around a fixed point c, where |x| - c is exact (Sterbenz):
//   [0, 7/16)      c = 0,   t = |x|
//   [7/16, 11/16)  c = 1/2, atan = atan(1/2) + atan t
//   [11/16, 19/16) c = 1,   atan = atan(1) + atan t
//   [19/16, 39/16) c = 3/2, atan = atan(3/2) + atan t
//   [39/16, inf]   t = -1/|x|, atan = pi/2 + atan t
// with one division in every lane (the first divides by 1), so |t| < 7/16.
// Approximation: atan t = t - t*S, S = z*P(z), z = t^2 <= 0.1914, P of
// degree 11 (error of the function 2^-57.8), by Estrin's scheme; the fixed
// point's value is hi + lo, added as hi - ((t*S - lo) - t).
// Error: below one ulp; largest measured 0.847 ulp.
// Special cases: the sign is copied from x (atan -0 = -0), atan(+-inf) =
// +-pi/2 (t = -0), atan NaN = NaN (of either sign).
// Method from fdlibm's s_atan.c (Sun Microsystems): its intervals and
// fixed points, its values of atan(1/2), atan(1), atan(3/2) and pi/2 as
// hi + lo (the same bits), and its sum hi - ((t*S - lo) - t). One
// quotient for every interval, chosen by selects where fdlibm branches,
// the polynomial's degree and Estrin's scheme are the kernel's own, the
// coefficients its own Remez fit.
// In two steps: arctangentReduce, up to the division, and
// arctangentFinish.
VELQUIN_LANES void arctangentReduce(Vec x, Vec& t, Vec& hi, Vec& lo) {
  const double halfHi = 0.4636476090008061;        // 0x3FDDAC670561BB4F
  const double halfLo = 2.2698777452961687e-17;    // 0x3C7A2B7F222F65E2
  const double oneHi = 0.7853981633974483;         // 0x3FE921FB54442D18
  const double oneLo = 3.061616997868383e-17;      // 0x3C81A62633145C07
  const double threeHalvesHi = 0.982793723247329;  // 0x3FEF730BD281F69B
  const double threeHalvesLo = 1.3903311031230998e-17;  // 0x3C7007887AF0CBBD
  const double infHi = 1.5707963267948966;         // 0x3FF921FB54442D18
  const double infLo = 6.123233995736766e-17;      // 0x3C91A62633145C07

  const Vec ax = clearSign(x);
  const Mask r1 = ax >= 0.4375, r2 = ax >= 0.6875, r3 = ax >= 1.1875, r4 = ax >= 2.4375;
  // t = (|x| - c)/(1 + c|x|) for the fixed point c (c = 0 gives |x| / 1).
  const Vec c = intervalConstant(r1, r2, r3, 0.5, 1.0, 1.5);
  const Vec num = select(r4, -1.0, ax - c);
  const Vec den = select(r4, ax, 1.0 + c * ax);
  hi = selectNested(r4, infHi, intervalConstant(r1, r2, r3, halfHi, oneHi, threeHalvesHi),
                    threeHalvesHi);
  lo = selectNested(r4, infLo, intervalConstant(r1, r2, r3, halfLo, oneLo, threeHalvesLo),
                    threeHalvesLo);
  t = num / den;
}

VELQUIN_LANES Vec arctangentFinish(Vec x, Vec t, Vec hi, Vec lo) {
  const double p0 = 0.3333333333333333;     // 0x3FD5555555555555
  const double p1 = -0.19999999999999424;   // 0xBFC99999999998CA
  const double p2 = 0.14285714285569598;    // 0x3FC24924924858F1
  const double p3 = -0.11111111096871176;   // 0xBFBC71C71BD53542
  const double p4 = 0.0909090836500186;     // 0x3FB745D1552FA810
  const double p5 = -0.07692285782956074;   // 0xBFB3B13766B15CB6
  const double p6 = 0.06666245375183145;    // 0x3FB110CA62BC37F1
  const double p7 = -0.058769800230942575;  // 0xBFAE171343F7FCEF
  const double p8 = 0.052168894952204184;   // 0x3FAAB5E1A36058AA
  const double p9 = -0.044930734504372585;  // 0xBFA70129469025E2
  const double p10 = 0.03314599722975371;   // 0x3FA0F8831C30B0CA
  const double p11 = -0.014790112780366562; // 0xBF8E4A4755910D3B

  // P by Estrin's scheme: pairs, then pairs of pairs, so the chain after
  // the division is four products deep instead of eleven.
  const Vec z = t * t;
  const Vec z2 = z * z, z4 = z2 * z2, z8 = z4 * z4;
  const Vec pairs01 = (p0 + p1 * z) + (p2 + p3 * z) * z2;
  const Vec pairs45 = (p4 + p5 * z) + (p6 + p7 * z) * z2;
  const Vec pairs89 = (p8 + p9 * z) + (p10 + p11 * z) * z2;
  const Vec sum = z * ((pairs01 + pairs45 * z4) + pairs89 * z8);
  const Vec magnitude = hi - ((t * sum - lo) - t);

  // A NaN x took the first interval and made t and the sum NaN.
  return orBits(magnitude, andBits(x, splatBits(signBitMask)));
}

VELQUIN_LANES Vec arctangent(Vec x) {
  Vec t, hi, lo;
  arctangentReduce(x, t, hi, lo);
  return arctangentFinish(x, t, hi, lo);
}

// sin t and cos t for t in [-pi/4, pi/4] (no reduction; the kernel's angle
// never leaves it).
//
// sin t = t + (z*t)*P(z), z = t^2, P of degree 6 (error 2^-57.1); sin +-0
// keeps the sign of zero.
// cos t = 1 - z/2 + z^2*Q(z), Q of degree 5 (error 2^-59.5), summed as
// w + (((1 - w) - z/2) + z^2*Q) with w = 1 - z/2, so the rounding error of
// w is put back.
// Error: below one ulp; largest measured 0.757 ulp (sin), 0.755 ulp (cos).
// Method from fdlibm's k_sin.c and k_cos.c (Sun Microsystems): the sine
// as t + (z*t)*P(z), and the cosine's sum as musl's __cos has it. With no
// reduction there is no tail of t to carry; Estrin's scheme is the
// kernel's own, the coefficients its own Remez fits.
VELQUIN_LANES void sineCosine(Vec t, Vec& sine, Vec& cosine) {
  const double s0 = -0.16666666666666666;     // 0xBFC5555555555555
  const double s1 = 0.008333333333333331;     // 0x3F81111111111110
  const double s2 = -0.00019841269841265027;  // 0xBF2A01A01A01992A
  const double s3 = 2.7557319219313417e-06;   // 0x3EC71DE3A545F19B
  const double s4 = -2.5052106224404884e-08;  // 0xBE5AE64541073EE9
  const double s5 = 1.6058530460891157e-10;   // 0x3DE61217D603D12A
  const double s6 = -7.586634574789926e-13;   // 0xBD6AB16ED46C0EB4
  const double c0 = 0.041666666666666664;     // 0x3FA5555555555555
  const double c1 = -0.0013888888888887387;   // 0xBF56C16C16C16962
  const double c2 = 2.480158729875323e-05;    // 0x3EFA01A019F4DCA4
  const double c3 = -2.755731726608039e-07;   // 0xBE927E4FA16D5818
  const double c4 = 2.0876145222392162e-09;   // 0x3E21EEB67F809CCE
  const double c5 = -1.1382564629702559e-11;  // 0xBDA907D07140CF4F

  // Both polynomials by Estrin's scheme, for a short chain of products.
  const Vec z = t * t;
  const Vec w = z * z, w2 = w * w;
  const Vec sinPoly = ((s0 + s1 * z) + (s2 + s3 * z) * w) + ((s4 + s5 * z) + s6 * w) * w2;
  // The sum is +0 for t = -0; the sign bit of t, which every nonzero sum
  // already carries, gives sin -0 = -0.
  sine = orBits(t + (z * t) * sinPoly, andBits(t, splatBits(signBitMask)));

  const Vec cosPoly = ((c0 + c1 * z) + (c2 + c3 * z) * w) + (c4 + c5 * z) * w2;
  const Vec halfZ = 0.5 * z;
  const Vec oneLessHalfZ = 1.0 - halfZ;
  cosine = oneLessHalfZ + (((1.0 - oneLessHalfZ) - halfZ) + w * cosPoly);
}

// count doubles, one at a time: the volatile accesses keep a compiler from
// widening the copy into vector loads and stores, which for a count that
// fills no vector it would make masked ones that reach past the end (see
// lane_stack.h).
VELQUIN_LANES void copyOneByOne(double* to, const double* from, uint64_t count) {
  const volatile double* source = from;
  volatile double* target = to;
  for (uint64_t i = 0; i < count; ++i) target[i] = source[i];
}

// One function over an array, a group of lanes at a time, as the paths'
// closed form runs it: how the tests see each path's elementary functions.
// The last values that fill no group are run in a group padded with 1.
VELQUIN_LANES Vec elementary(ElementaryFunction function, Vec x) {
  Vec sine, cosine;
  switch (function) {
    case ElementaryFunction::Log: return logarithm(x);
    case ElementaryFunction::Atan: return arctangent(x);
    case ElementaryFunction::Sin: sineCosine(x, sine, cosine); return sine;
    case ElementaryFunction::Cos: sineCosine(x, sine, cosine); return cosine;
    case ElementaryFunction::Exp: return exponential(x);
    case ElementaryFunction::TanhOverArgument: return tanhOverArgument(x);
    case ElementaryFunction::ExpMinusOneNearZero: return exponentialMinusOneNearZero(x);
    case ElementaryFunction::AtanhOverArgument: return atanhOverArgument(x);
  }
  return x;
}

void evaluate(ElementaryFunction function, const double* x, double* y, uint64_t count) {
  uint64_t i = 0;
  for (; i + laneCount <= count; i += laneCount) storeLanes(y + i, elementary(function, loadLanes(x + i)));
  if (i == count) return;
  double padded[laneCount];
  for (uint64_t j = 0; j < laneCount; ++j) padded[j] = 1.0;
  copyOneByOne(padded, x + i, count - i);
  storeLanes(padded, elementary(function, loadLanes(padded)));
  copyOneByOne(y + i, padded, count - i);
}
