// The same formula, order and grouping as the kernel, one block at a time,
// over the C library's functions: with its log for the logarithm, its exp
// for the exponential.
#include "scalar_reference.h"

#include <cmath>

#include "velquin/symmetric_matrix_log.h"

namespace {

double cLog(double x) { return std::log(x); }
double cExp(double x) { return std::exp(x); }

template <double (*function)(double)>
bool closedForm(const double* input, double* output, uint64_t blockCount) {
  for (uint64_t k = 0; k < blockCount; ++k) {
    const double* block = input + 4 * k;
    if (std::fabs(block[2] - block[1]) > velquin::symmetryTolerance) return false;
    const double a = block[0], b = block[2], d = block[3];
    const double m = (a + d) * 0.5;
    const double delta = a - d;
    const double r = std::sqrt((b * 4.0) * b + delta * delta) * 0.5;
    const double f = (delta >= 0.0 ? 1.0 : -1.0) * r;
    const double g = function(m + f);
    const double h = function(m - f);
    // The exponential's divisor is +0 where a - d is -0, as the kernel's.
    double theta = std::atan((2.0 * b) / (function == cExp ? delta + 0.0 : delta)) * 0.5;
    if (theta != theta) theta = 0.0;
    const double c = std::cos(theta), s = std::sin(theta);
    double* out = output + 4 * k;
    out[0] = (s * s) * h + (c * c) * g;
    out[1] = out[2] = -((s * c) * (h - g));
    out[3] = (c * c) * h + (s * s) * g;
  }
  return true;
}

}  // namespace

bool scalarReferenceStack(const double* input, double* output, uint64_t blockCount) {
  return closedForm<cLog>(input, output, blockCount);
}

bool scalarReferenceExpStack(const double* input, double* output, uint64_t blockCount) {
  return closedForm<cExp>(input, output, blockCount);
}
