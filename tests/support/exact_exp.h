// The exact exponential of a stored block [a b; b d] by MPFR, for tests,
// with no angle, no half-gap sign and nothing else the kernel computes:
// with m = (a + d)/2, h = (a - d)/2 and r = sqrt(h^2 + b^2),
//   exp(Y) = e^m (cosh r I + sinh r / r [h b; b -h]),
// written without cancellation as sums over the eigenvalues l+- = m +- r,
//   E11 = (p e^l+ + q e^l-)/2,   E22 = (q e^l+ + p e^l-)/2   (h >= 0; swapped for h < 0)
//   E12 = b e^l+ (1 - e^-2r)/(2r),
// where p = 1 + |h|/r and q = 1 - |h|/r = b^2/(r(r + |h|)); the eigenvalue
// of smaller magnitude is det/(the other), det = ad - b^2, as every
// difference of nearly equal eigenvalue terms would cancel. At 320 bits:
// the products of entries are exact, so det, from one rounded subtraction,
// is within 2^-320 of itself however it cancels, and so is every other
// quantity, none of which cancels; an eigenvalue's absolute error is then
// 2^-318 of the largest entry, far below what moves an exponential where
// it is a double. With MPFR's widest exponent range, so that e^l is a
// number for every double l below about 3e18: a result beyond the doubles
// is what rounding it to a double gives (inf or 0), not an artifact of the
// reference.
#ifndef VELQUIN_TESTS_EXACT_EXP_H
#define VELQUIN_TESTS_EXACT_EXP_H

#include <mpfr.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "exact_log.h"

namespace testing_support {

constexpr mpfr_prec_t expReferenceBits = 320;

struct ExpReference {
  mpfr_t e11, e12, e22;
  mpfr_t upper, lower;  // the exact eigenvalues l+ >= l-
  mpfr_t norm;          // max |E|
  // Both e^l+ and e^l- normal doubles: within the accuracy contract.
  bool normalRange;
};

inline void initExpReference(ExpReference& ref) {
  mpfr_set_emax(mpfr_get_emax_max());
  mpfr_set_emin(mpfr_get_emin_min());
  mpfr_inits2(expReferenceBits, ref.e11, ref.e12, ref.e22, ref.upper, ref.lower, ref.norm,
              static_cast<mpfr_ptr>(nullptr));
}
inline void clearExpReference(ExpReference& ref) {
  mpfr_clears(ref.e11, ref.e12, ref.e22, ref.upper, ref.lower, ref.norm,
              static_cast<mpfr_ptr>(nullptr));
}

// coefficient * e^lambda into `term`, 0 for a zero coefficient whatever
// e^lambda is.
inline void scaledExponential(mpfr_ptr term, mpfr_srcptr coefficient, mpfr_srcptr lambda) {
  if (mpfr_zero_p(coefficient)) {
    mpfr_set_zero(term, 1);
    return;
  }
  mpfr_exp(term, lambda, MPFR_RNDN);
  mpfr_mul(term, term, coefficient, MPFR_RNDN);
}

inline void exactExp(const double* block, ExpReference& ref) {
  mpfr_t a, b, d, m, h, r, det, t, p, q, termA, termB;
  mpfr_inits2(expReferenceBits, a, b, d, m, h, r, det, t, p, q, termA, termB,
              static_cast<mpfr_ptr>(nullptr));
  mpfr_set_d(a, block[0], MPFR_RNDN);
  mpfr_set_d(b, block[2], MPFR_RNDN);
  mpfr_set_d(d, block[3], MPFR_RNDN);
  mpfr_add(m, a, d, MPFR_RNDN);
  mpfr_div_2ui(m, m, 1, MPFR_RNDN);
  mpfr_sub(h, a, d, MPFR_RNDN);
  mpfr_div_2ui(h, h, 1, MPFR_RNDN);
  mpfr_mul(det, a, d, MPFR_RNDN);
  mpfr_mul(t, b, b, MPFR_RNDN);
  mpfr_sub(det, det, t, MPFR_RNDN);  // rounded once
  mpfr_sqr(r, h, MPFR_RNDN);
  mpfr_add(r, r, t, MPFR_RNDN);
  mpfr_sqrt(r, r, MPFR_RNDN);
  // The eigenvalue of larger magnitude without cancellation, the other as
  // det over it (both m for r = 0).
  if (mpfr_sgn(m) >= 0) {
    mpfr_add(ref.upper, m, r, MPFR_RNDN);
    if (mpfr_zero_p(ref.upper)) mpfr_set_zero(ref.lower, 1);
    else mpfr_div(ref.lower, det, ref.upper, MPFR_RNDN);
  } else {
    mpfr_sub(ref.lower, m, r, MPFR_RNDN);
    mpfr_div(ref.upper, det, ref.lower, MPFR_RNDN);
  }

  if (mpfr_zero_p(r)) {
    mpfr_exp(ref.e11, m, MPFR_RNDN);
    mpfr_set(ref.e22, ref.e11, MPFR_RNDN);
    mpfr_set_zero(ref.e12, 1);
  } else {
    // p = 1 + |h|/r, q = b^2/(r (r + |h|)).
    mpfr_abs(t, h, MPFR_RNDN);
    mpfr_div(p, t, r, MPFR_RNDN);
    mpfr_add_ui(p, p, 1, MPFR_RNDN);
    mpfr_add(q, r, t, MPFR_RNDN);
    mpfr_mul(q, q, r, MPFR_RNDN);
    mpfr_sqr(t, b, MPFR_RNDN);
    mpfr_div(q, t, q, MPFR_RNDN);
    const bool firstLarger = mpfr_sgn(h) >= 0;
    scaledExponential(termA, firstLarger ? p : q, ref.upper);
    scaledExponential(termB, firstLarger ? q : p, ref.lower);
    mpfr_add(ref.e11, termA, termB, MPFR_RNDN);
    mpfr_div_2ui(ref.e11, ref.e11, 1, MPFR_RNDN);
    scaledExponential(termA, firstLarger ? q : p, ref.upper);
    scaledExponential(termB, firstLarger ? p : q, ref.lower);
    mpfr_add(ref.e22, termA, termB, MPFR_RNDN);
    mpfr_div_2ui(ref.e22, ref.e22, 1, MPFR_RNDN);
    // b (1 - e^-2r)/(2r) e^l+.
    mpfr_mul_2ui(t, r, 1, MPFR_RNDN);
    mpfr_neg(q, t, MPFR_RNDN);
    mpfr_expm1(q, q, MPFR_RNDN);
    mpfr_neg(q, q, MPFR_RNDN);
    mpfr_div(q, q, t, MPFR_RNDN);
    mpfr_mul(q, q, b, MPFR_RNDN);
    scaledExponential(ref.e12, q, ref.upper);
  }

  mpfr_abs(ref.norm, ref.e11, MPFR_RNDN);
  for (mpfr_ptr e : {ref.e12, ref.e22}) {
    if (mpfr_cmpabs(e, ref.norm) > 0) mpfr_abs(ref.norm, e, MPFR_RNDN);
  }
  // e^l+ at most the largest double, e^l- at least the smallest normal.
  mpfr_set_d(t, std::numeric_limits<double>::max(), MPFR_RNDN);
  mpfr_log(t, t, MPFR_RNDN);
  mpfr_const_log2(p, MPFR_RNDN);
  mpfr_mul_si(p, p, -1022, MPFR_RNDN);
  ref.normalRange = mpfr_cmp(ref.upper, t) <= 0 && mpfr_cmp(ref.lower, p) >= 0;
  mpfr_clears(a, b, d, m, h, r, det, t, p, q, termA, termB, static_cast<mpfr_ptr>(nullptr));
}

// The exponential's elementwise contract, for every block with finite
// entries, in its words: an element z of the result against the exact
// element x, with scale = max(1, max|Y|) and a bound t, is right where
//   z is finite and within t scale |x| of x, or within t scale 2^-1022 of
//   it where x is below the normal doubles (so an x smaller than that may
//   give 0);
//   z is the infinity of x's sign and x lies within t scale |x| of the
//   largest double or beyond it (so an x that exceeds the largest double
//   by more than the bound gives inf, and one within the bound inf or the
//   largest doubles);
// and a nonzero z has x's sign. Returned is the smallest t for which z is
// right: for an infinite z, (largest/|x| - 1)/scale below the largest
// double and 0 beyond it; inf for a NaN or a nonzero z of the other sign.
inline double elementwiseExpError(double z, mpfr_srcptr x, double scale) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  if (std::isnan(z)) return inf;
  const bool signRight = mpfr_sgn(x) == 0 || (z > 0) == (mpfr_sgn(x) > 0);
  if (z != 0 && !signRight) return inf;
  mpfr_t limit, diff;
  mpfr_inits2(expReferenceBits, limit, diff, static_cast<mpfr_ptr>(nullptr));
  double error;
  if (std::isinf(z)) {
    mpfr_set_d(limit, std::numeric_limits<double>::max(), MPFR_RNDN);
    mpfr_abs(diff, x, MPFR_RNDN);
    if (mpfr_zero_p(diff)) {
      error = inf;
    } else if (mpfr_cmp(diff, limit) >= 0) {
      error = 0;
    } else {
      mpfr_div(diff, limit, diff, MPFR_RNDN);
      mpfr_sub_ui(diff, diff, 1, MPFR_RNDN);
      mpfr_div_d(diff, diff, scale, MPFR_RNDN);
      error = mpfr_get_d(diff, MPFR_RNDU);
    }
  } else {
    mpfr_set_d(diff, z, MPFR_RNDN);
    mpfr_sub(diff, diff, x, MPFR_RNDN);
    mpfr_abs(diff, diff, MPFR_RNDN);
    mpfr_abs(limit, x, MPFR_RNDN);
    if (mpfr_cmp_d(limit, 0x1p-1022) < 0) mpfr_set_d(limit, 0x1p-1022, MPFR_RNDN);
    mpfr_mul_d(limit, limit, scale, MPFR_RNDN);
    mpfr_div(diff, diff, limit, MPFR_RNDN);
    error = mpfr_get_d(diff, MPFR_RNDU);
  }
  mpfr_clears(limit, diff, static_cast<mpfr_ptr>(nullptr));
  return error;
}

// The bounds the kernel's comments derive for every element of the
// exponential of a block with finite entries, as t of elementwiseExpError:
// where both exact eigenvalues lie in the normal range, the closed form's
// (lane_closed_form.h), which the careful form that takes the blocks whose
// computed eigenvalues leave [-708, 709] meets there too; beyond it, the
// careful form's (lane_careful_form.h, 6e-15 max|Y| with max|Y| >= 283).
constexpr double closedFormExpBound = 8.3e-15;
constexpr double carefulFormExpBound = 6e-15;

inline double derivedExpBound(const ExpReference& ref) {
  return ref.normalRange ? closedFormExpBound : carefulFormExpBound;
}

// The largest elementwise error of a result z (M11, M21, M12, M22) of the
// block `block`, inf where M21 and M12 differ in any bit.
inline double elementwiseExpError(const double* z, const double* block, const ExpReference& ref) {
  if (std::memcmp(&z[1], &z[2], sizeof(double)) != 0) return std::numeric_limits<double>::infinity();
  const double scale =
      std::fmax(1.0, std::fmax(std::fabs(block[0]), std::fmax(std::fabs(block[2]), std::fabs(block[3]))));
  double worst = 0;
  mpfr_srcptr exact[3] = {ref.e11, ref.e12, ref.e22};
  const double elements[3] = {z[0], z[2], z[3]};
  for (int i = 0; i < 3; ++i) worst = std::fmax(worst, elementwiseExpError(elements[i], exact[i], scale));
  return worst;
}

// max|Z - E| / max|E|.
inline double normwiseExpError(const double* z, const ExpReference& ref) {
  return normwiseErrorAgainst(z, ref.e11, ref.e12, ref.e22, ref.norm);
}

}  // namespace testing_support

#endif  // VELQUIN_TESTS_EXACT_EXP_H
