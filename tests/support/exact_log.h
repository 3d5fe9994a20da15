// The exact logarithm of a stored block [a b; b d] by MPFR, for tests: the
// exact sign of its determinant and trace, and where both are positive the
// logarithm L and the normwise error max|Y - L| / max(1, max|L|) of a
// result Y.
//
// At 4600 bits, from the doubles alone: det = a*d - b*b and the trace are
// exact (each product has 106 bits, and a block's exponents span at most
// 2100 per factor); the larger eigenvalue m + sqrt((a - d)^2/4 + b^2) and
// the smaller det over it; then L by Lagrange interpolation,
// L = ln(l2) I + phi (X - l2 I), phi = (ln l1 - ln l2)/(l1 - l2) with
// l1 - l2 = 2 sqrt(...): no angle, no half-gap sign, nothing the kernel
// computes.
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

// The exact sign of det and of the trace, and L where both are positive.
struct Reference {
  int detSign, traceSign;
  bool positiveDefinite;
  mpfr_t l11, l12, l22, scale;  // scale = max(1, max|L|)
};

inline void initReference(Reference& ref) {
  mpfr_inits2(referenceBits, ref.l11, ref.l12, ref.l22, ref.scale, static_cast<mpfr_ptr>(nullptr));
}
inline void clearReference(Reference& ref) {
  mpfr_clears(ref.l11, ref.l12, ref.l22, ref.scale, static_cast<mpfr_ptr>(nullptr));
}

inline void exactLog(const double* block, Reference& ref) {
  mpfr_t a, b, d, det, t, trace, root, big, small, phi, logSmall;
  mpfr_inits2(referenceBits, a, b, d, det, t, trace, root, big, small, phi, logSmall,
              static_cast<mpfr_ptr>(nullptr));
  mpfr_set_d(a, block[0], MPFR_RNDN);
  mpfr_set_d(b, block[2], MPFR_RNDN);
  mpfr_set_d(d, block[3], MPFR_RNDN);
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
  }
  if (ref.positiveDefinite) {
    mpfr_set_ui(ref.scale, 1, MPFR_RNDN);
    for (mpfr_ptr l : {ref.l11, ref.l12, ref.l22}) {
      if (mpfr_cmpabs(l, ref.scale) > 0) mpfr_abs(ref.scale, l, MPFR_RNDN);
    }
  }
  mpfr_clears(a, b, d, det, t, trace, root, big, small, phi, logSmall,
              static_cast<mpfr_ptr>(nullptr));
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

}  // namespace testing_support

#endif  // VELQUIN_TESTS_EXACT_LOG_H
