// The exact logarithm of a stored block [a b; b d] by MPFR, for tests: the
// exact sign of its determinant and trace, and where both are positive the
// logarithm L, the absolute condition of each of its elements, and the
// normwise and elementwise errors of a result Y.
//
// At 4600 bits, from the doubles alone: det = a*d - b*b and the trace are
// exact (each product has 106 bits, and a block's exponents span at most
// 2100 per factor); the larger eigenvalue m + sqrt((a - d)^2/4 + b^2) and
// the smaller det over it; then L by Lagrange interpolation,
// L = ln(l2) I + phi (X - l2 I), phi = (ln l1 - ln l2)/(l1 - l2) with
// l1 - l2 = 2 sqrt(...): no angle, no half-gap sign, nothing the kernel
// computes.
//
// The absolute condition of L_ij is C_ij = the sum over x = a, b, d of
// |dL_ij/dx * x|, so that its componentwise relative condition number is
// kappa_ij = C_ij/|L_ij|. The derivatives by the Daleckii-Krein formula:
// with X = U diag(l1, l2) U^T/|u|^2, U = [u w], u an eigenvector of l1 and
// w = (-u_2, u_1), the derivative of log at X in the direction E is
//   U (G o (U^T E U)) U^T / |u|^4,   G = [1/l1 phi; phi 1/l2],
// o the elementwise product, E = dX/dx: [1 0; 0 0] for a, [0 1; 1 0] for
// b (both off-diagonals), [0 0; 0 1] for d. u without cancellation:
// (root + h, b) for h = (a - d)/2 >= 0, else (b, root - h). A diagonal
// block (b = 0) has L = diag(ln a, ln d) for every a and d: C = (1, 0, 1).
#ifndef VELQUIN_TESTS_EXACT_LOG_H
#define VELQUIN_TESTS_EXACT_LOG_H

#include <mpfr.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "float_bits.h"

namespace testing_support {

constexpr mpfr_prec_t referenceBits = 4600;

// The exact sign of det and of the trace, and where both are positive L and
// the absolute condition C of each element.
struct Reference {
  int detSign, traceSign;
  bool positiveDefinite;
  mpfr_t l11, l12, l22, scale;  // scale = max(1, max|L|)
  mpfr_t c11, c12, c22;         // C_ij = sum over x of |dL_ij/dx * x|
};

inline void initReference(Reference& ref) {
  mpfr_inits2(referenceBits, ref.l11, ref.l12, ref.l22, ref.scale, ref.c11, ref.c12, ref.c22,
              static_cast<mpfr_ptr>(nullptr));
}
inline void clearReference(Reference& ref) {
  mpfr_clears(ref.l11, ref.l12, ref.l22, ref.scale, ref.c11, ref.c12, ref.c22,
              static_cast<mpfr_ptr>(nullptr));
}

// C_ij for a block with b != 0 (so l1 > l2), by the Daleckii-Krein formula
// (above): each direction's derivative in turn, |dL_ij/dx| |x| summed.
inline void exactConditions(mpfr_srcptr a, mpfr_srcptr b, mpfr_srcptr d, mpfr_srcptr root,
                            mpfr_srcptr big, mpfr_srcptr small, mpfr_srcptr phi, Reference& ref) {
  mpfr_t p, q, pp, qq, pq, norm4, f11, f12, f22, h11, h12, h22, t, x;
  mpfr_inits2(referenceBits, p, q, pp, qq, pq, norm4, f11, f12, f22, h11, h12, h22, t, x,
              static_cast<mpfr_ptr>(nullptr));
  // u = (p, q): (root + h, b) or (b, root - h), h = (a - d)/2.
  mpfr_sub(t, a, d, MPFR_RNDN);
  mpfr_div_2ui(t, t, 1, MPFR_RNDN);
  if (mpfr_sgn(t) >= 0) {
    mpfr_add(p, root, t, MPFR_RNDN);
    mpfr_set(q, b, MPFR_RNDN);
  } else {
    mpfr_set(p, b, MPFR_RNDN);
    mpfr_sub(q, root, t, MPFR_RNDN);
  }
  mpfr_sqr(pp, p, MPFR_RNDN);
  mpfr_sqr(qq, q, MPFR_RNDN);
  mpfr_mul(pq, p, q, MPFR_RNDN);
  mpfr_add(norm4, pp, qq, MPFR_RNDN);
  mpfr_sqr(norm4, norm4, MPFR_RNDN);
  mpfr_srcptr inputs[3] = {a, b, d};
  mpfr_ptr conditions[3] = {ref.c11, ref.c12, ref.c22};
  for (mpfr_ptr c : conditions) mpfr_set_zero(c, 1);
  for (int direction = 0; direction < 3; ++direction) {
    // F = U^T E U for E = [ea eb; eb ed], from u = (p, q), w = (-q, p).
    const int ea = direction == 0, eb = direction == 1, ed = direction == 2;
    mpfr_set_zero(f11, 1);
    mpfr_set_zero(f12, 1);
    mpfr_set_zero(f22, 1);
    if (ea) {
      mpfr_set(f11, pp, MPFR_RNDN);
      mpfr_neg(f12, pq, MPFR_RNDN);
      mpfr_set(f22, qq, MPFR_RNDN);
    } else if (eb) {
      mpfr_mul_2ui(f11, pq, 1, MPFR_RNDN);
      mpfr_sub(f12, pp, qq, MPFR_RNDN);
      mpfr_neg(f22, f11, MPFR_RNDN);
    } else if (ed) {
      mpfr_set(f11, qq, MPFR_RNDN);
      mpfr_set(f12, pq, MPFR_RNDN);
      mpfr_set(f22, pp, MPFR_RNDN);
    }
    // H = G o F.
    mpfr_div(h11, f11, big, MPFR_RNDN);
    mpfr_mul(h12, f12, phi, MPFR_RNDN);
    mpfr_div(h22, f22, small, MPFR_RNDN);
    // U H U^T, element by element, over |u|^4, times |x|.
    mpfr_abs(x, inputs[direction], MPFR_RNDN);
    for (int element = 0; element < 3; ++element) {
      // (1,1): p^2 H11 - 2pq H12 + q^2 H22; (1,2): pq (H11 - H22) +
      // (p^2 - q^2) H12; (2,2): q^2 H11 + 2pq H12 + p^2 H22.
      if (element == 1) {
        mpfr_sub(t, h11, h22, MPFR_RNDN);
        mpfr_mul(t, t, pq, MPFR_RNDN);
        mpfr_sub(f11, pp, qq, MPFR_RNDN);
        mpfr_mul(f11, f11, h12, MPFR_RNDN);
        mpfr_add(t, t, f11, MPFR_RNDN);
      } else {
        mpfr_srcptr first = element == 0 ? pp : qq, last = element == 0 ? qq : pp;
        mpfr_mul(t, first, h11, MPFR_RNDN);
        mpfr_mul(f11, last, h22, MPFR_RNDN);
        mpfr_add(t, t, f11, MPFR_RNDN);
        mpfr_mul(f11, pq, h12, MPFR_RNDN);
        mpfr_mul_2ui(f11, f11, 1, MPFR_RNDN);
        if (element == 0) {
          mpfr_sub(t, t, f11, MPFR_RNDN);
        } else {
          mpfr_add(t, t, f11, MPFR_RNDN);
        }
      }
      mpfr_div(t, t, norm4, MPFR_RNDN);
      mpfr_abs(t, t, MPFR_RNDN);
      mpfr_mul(t, t, x, MPFR_RNDN);
      mpfr_add(conditions[element], conditions[element], t, MPFR_RNDN);
    }
  }
  mpfr_clears(p, q, pp, qq, pq, norm4, f11, f12, f22, h11, h12, h22, t, x,
              static_cast<mpfr_ptr>(nullptr));
}

// The reference of the block [a b; b d] given as MPFR numbers, for a block
// perturbed off the doubles too (exact while a, b and d have at most 2300
// bits).
inline void exactLogOf(mpfr_srcptr a, mpfr_srcptr b, mpfr_srcptr d, Reference& ref) {
  mpfr_t det, t, trace, root, big, small, phi, logSmall;
  mpfr_inits2(referenceBits, det, t, trace, root, big, small, phi, logSmall,
              static_cast<mpfr_ptr>(nullptr));
  mpfr_mul(det, a, d, MPFR_RNDN);
  mpfr_mul(t, b, b, MPFR_RNDN);
  mpfr_sub(det, det, t, MPFR_RNDN);  // exact
  mpfr_add(trace, a, d, MPFR_RNDN);  // exact
  ref.detSign = mpfr_sgn(det);
  ref.traceSign = mpfr_sgn(trace);
  ref.positiveDefinite = ref.detSign > 0 && ref.traceSign > 0;
  if (ref.positiveDefinite && mpfr_zero_p(b)) {
    mpfr_log(ref.l11, a, MPFR_RNDN);
    mpfr_set_zero(ref.l12, 1);
    mpfr_log(ref.l22, d, MPFR_RNDN);
    mpfr_set_ui(ref.c11, 1, MPFR_RNDN);
    mpfr_set_zero(ref.c12, 1);
    mpfr_set_ui(ref.c22, 1, MPFR_RNDN);
  } else if (ref.positiveDefinite) {
    // root = sqrt(((a - d)/2)^2 + b^2); the eigenvalues are trace/2 +- root.
    mpfr_sub(root, a, d, MPFR_RNDN);
    mpfr_div_2ui(root, root, 1, MPFR_RNDN);
    mpfr_sqr(root, root, MPFR_RNDN);
    mpfr_add(root, root, t, MPFR_RNDN);
    mpfr_sqrt(root, root, MPFR_RNDN);
    mpfr_div_2ui(big, trace, 1, MPFR_RNDN);
    mpfr_add(big, big, root, MPFR_RNDN);
    mpfr_div(small, det, big, MPFR_RNDN);
    mpfr_log(phi, big, MPFR_RNDN);
    mpfr_log(logSmall, small, MPFR_RNDN);
    mpfr_sub(phi, phi, logSmall, MPFR_RNDN);
    mpfr_div(phi, phi, root, MPFR_RNDN);
    mpfr_div_2ui(phi, phi, 1, MPFR_RNDN);
    mpfr_sub(t, a, small, MPFR_RNDN);
    mpfr_mul(t, t, phi, MPFR_RNDN);
    mpfr_add(ref.l11, t, logSmall, MPFR_RNDN);
    mpfr_mul(ref.l12, b, phi, MPFR_RNDN);
    mpfr_sub(t, d, small, MPFR_RNDN);
    mpfr_mul(t, t, phi, MPFR_RNDN);
    mpfr_add(ref.l22, t, logSmall, MPFR_RNDN);
    exactConditions(a, b, d, root, big, small, phi, ref);
  }
  if (ref.positiveDefinite) {
    mpfr_set_ui(ref.scale, 1, MPFR_RNDN);
    for (mpfr_ptr l : {ref.l11, ref.l12, ref.l22}) {
      if (mpfr_cmpabs(l, ref.scale) > 0) mpfr_abs(ref.scale, l, MPFR_RNDN);
    }
  }
  mpfr_clears(det, t, trace, root, big, small, phi, logSmall, static_cast<mpfr_ptr>(nullptr));
}

inline void exactLog(const double* block, Reference& ref) {
  mpfr_t a, b, d;
  mpfr_inits2(referenceBits, a, b, d, static_cast<mpfr_ptr>(nullptr));
  mpfr_set_d(a, block[0], MPFR_RNDN);
  mpfr_set_d(b, block[2], MPFR_RNDN);
  mpfr_set_d(d, block[3], MPFR_RNDN);
  exactLogOf(a, b, d, ref);
  mpfr_clears(a, b, d, static_cast<mpfr_ptr>(nullptr));
}

// max|Y - X| / scale for the exact elements X = (x11, x12, x22) of a
// block; infinite for a NaN or infinite element, or where Y21 and Y12
// differ.
inline double normwiseErrorAgainst(const double* y, mpfr_srcptr x11, mpfr_srcptr x12,
                                   mpfr_srcptr x22, mpfr_srcptr scale) {
  if (bitsOf(y[1]) != bitsOf(y[2])) return std::numeric_limits<double>::infinity();
  const double elements[3] = {y[0], y[2], y[3]};
  mpfr_srcptr exact[3] = {x11, x12, x22};
  double worst = 0;
  mpfr_t diff;
  mpfr_init2(diff, referenceBits);
  for (int i = 0; i < 3; ++i) {
    if (!std::isfinite(elements[i])) worst = std::numeric_limits<double>::infinity();
    mpfr_set_d(diff, elements[i], MPFR_RNDN);
    mpfr_sub(diff, diff, exact[i], MPFR_RNDN);
    mpfr_abs(diff, diff, MPFR_RNDN);
    mpfr_div(diff, diff, scale, MPFR_RNDN);
    worst = std::fmax(worst, mpfr_get_d(diff, MPFR_RNDU));
  }
  mpfr_clear(diff);
  return worst;
}

// max|Y - L| / max(1, max|L|).
inline double normwiseError(const double* y, const Reference& ref) {
  return normwiseErrorAgainst(y, ref.l11, ref.l12, ref.l22, ref.scale);
}

// The logarithm's elementwise contract for a positive definite block: an
// element y against the exact element x with absolute condition c. Returned
// is |y - x| / max(|x|, c, 2^-1022), which the contract bounds by 1e-13:
// max(|x|, c) is max(1, kappa) |x| where x is a normal double, and below
// the normal doubles max(2^-1022, c) is at most max(1, kappa) 2^-1022, so
// the bound is the contract's or stricter (an exact 0, as for b = 0, must
// come out within 1e-13 2^-1022 of it). inf for a NaN or infinite y.
inline double elementwiseLogError(double y, mpfr_srcptr x, mpfr_srcptr c) {
  if (!std::isfinite(y)) return std::numeric_limits<double>::infinity();
  mpfr_t diff, limit;
  mpfr_inits2(referenceBits, diff, limit, static_cast<mpfr_ptr>(nullptr));
  mpfr_abs(limit, x, MPFR_RNDN);
  if (mpfr_cmpabs(c, limit) > 0) mpfr_abs(limit, c, MPFR_RNDN);
  if (mpfr_cmp_d(limit, 0x1p-1022) < 0) mpfr_set_d(limit, 0x1p-1022, MPFR_RNDN);
  mpfr_set_d(diff, y, MPFR_RNDN);
  mpfr_sub(diff, diff, x, MPFR_RNDN);
  mpfr_abs(diff, diff, MPFR_RNDN);
  mpfr_div(diff, diff, limit, MPFR_RNDN);
  const double error = mpfr_get_d(diff, MPFR_RNDU);
  mpfr_clears(diff, limit, static_cast<mpfr_ptr>(nullptr));
  return error;
}

// The largest of a result's three elements (M11, M21, M12, M22), inf where
// M21 and M12 differ in any bit.
inline double elementwiseLogError(const double* y, const Reference& ref) {
  if (bitsOf(y[1]) != bitsOf(y[2])) return std::numeric_limits<double>::infinity();
  return std::fmax(elementwiseLogError(y[0], ref.l11, ref.c11),
                   std::fmax(elementwiseLogError(y[2], ref.l12, ref.c12),
                             elementwiseLogError(y[3], ref.l22, ref.c22)));
}

}  // namespace testing_support

#endif  // VELQUIN_TESTS_EXACT_LOG_H
