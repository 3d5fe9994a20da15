// Closed-form logarithm of a real symmetric 2x2 matrix [a b; b d].
//
// Method:
//   eigenvalues   m +- f, with m = (a + d)/2 and f = sign(a - d) * r,
//                 r = sqrt(4b^2 + (a - d)^2)/2 the half-gap;
//   eigenvector   (c, s) of m + f at angle theta = atan(2b/(a - d))/2, which
//                 lies in [-pi/4, pi/4]; the sign of a - d in f is what pairs
//                 m + f with that vector;
//   result        R diag(ln(m + f), ln(m - f)) R^T with R = [c -s; s c].
// Every step is one IEEE operation in the order and grouping written here;
// builds keep contraction off so no compiler fuses or reorders them.
//
// Special cases:
//   theta is NaN (0/0 for a*I, inf/inf, NaN input) -> theta = +0, so a*I
//   gives ln(a)*I with off-diagonals -0;
//   a - d = 0 with b != 0 -> 2b/0 = +-inf, theta = +-pi/4;
//   an eigenvalue 0 gives -inf, a negative one NaN; both pass through the
//   final products by IEEE rules (0 * inf = NaN). Nothing is clamped.
#include "velquin/symmetric_matrix_log.h"

#include "velquin/kernel_paths.h"

#include "scalar_math.h"

// Build flags turn contraction off everywhere; Clang also honours it here.
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#endif

namespace velquin {

void symmetricMatrixLog(const double* input, double* output) {
  const double a = input[0];
  const double b = input[2];  // M12, the upper-right element
  const double d = input[3];

  const double m = (a + d) * 0.5;
  const double delta = a - d;
  const double r = scalarSqrt((b * 4.0) * b + delta * delta) * 0.5;
  const double sigma = delta >= 0.0 ? 1.0 : -1.0;  // +-0 -> +1, NaN -> -1
  const double f = sigma * r;
  const double g = scalarLog(m + f);
  const double h = scalarLog(m - f);

  double theta = scalarAtan((2.0 * b) / delta) * 0.5;
  if (theta != theta) theta = 0.0;
  const double c = scalarCos(theta);
  const double s = scalarSin(theta);

  const double l11 = (s * s) * h + (c * c) * g;
  const double l12 = -((s * c) * (h - g));
  const double l22 = (c * c) * h + (s * s) * g;
  output[0] = l11;
  output[1] = l12;
  output[2] = l12;
  output[3] = l22;
}

namespace {

bool portableStack(const double* input, double* output, uint64_t blockCount) {
  for (uint64_t k = 0; k < blockCount; ++k) {
    const double* block = input + 4 * k;
    // Strict: a difference of exactly the tolerance passes, and NaN passes
    // because every comparison with it is false.
    if (scalarAbs(block[2] - block[1]) > symmetryTolerance) return false;
    symmetricMatrixLog(block, output + 4 * k);
  }
  return true;
}

}  // namespace

bool kernelPathSupported(KernelPath path) {
  return path == KernelPath::Portable;
}

bool symmetricMatrixLogStackOn(KernelPath path, const double* input,
                               double* output, uint64_t blockCount) {
  (void)path;
  return portableStack(input, output, blockCount);
}

bool symmetricMatrixLogStack(const double* input, double* output,
                             uint64_t blockCount) {
  return portableStack(input, output, blockCount);
}

}  // namespace velquin
