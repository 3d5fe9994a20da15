// The kernel's logarithm against its contract: worked examples (bitwise
// where the result is exact), the symmetry test at its edges (for both
// stack operations), and random positive definite matrices against an
// independent long double reference. Stacks
// on every path, and the stop at the first failing block, are the paths
// test's.
#include "velquin/symmetric_matrix_log.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "float_bits.h"
#include "matrix_functions.h"

using testing_support::bitsOf;
using testing_support::ulpsBetween;
using Block = std::array<double, 4>;  // M11, M21, M12, M22

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr uint64_t negativeZeroBits = 0x8000000000000000u;

Block logOf(const Block& m) {
  Block out{};
  velquin::symmetricMatrixLog(m.data(), out.data());
  return out;
}

// logm of [a b; b d] through the eigenvectors (b, lambda - a) in long
// double: no angle, no half-gap sign, nothing shared with the kernel.
std::array<long double, 3> referenceLog(long double a, long double b,
                                        long double d) {
  if (b == 0) return {std::log(a), 0.0L, std::log(d)};
  const long double m = (a + d) / 2, half = (a - d) / 2;
  const long double gap = std::sqrt(half * half + b * b);
  const long double upper = m + gap;
  const long double lower = (a * d - b * b) / upper;  // no cancellation
  long double x = b, y = upper - a;
  const long double norm = std::sqrt(x * x + y * y);
  x /= norm;
  y /= norm;
  const long double lu = std::log(upper), ll = std::log(lower);
  return {lu * x * x + ll * y * y, (lu - ll) * x * y, lu * y * y + ll * x * x};
}

// Absolute error in units of 2^-52, relative to the larger of 1 and the
// largest element: m - f carries an error of one ulp of the larger
// eigenvalue, which the logarithm turns into an absolute error.
double normwiseError(const Block& out, const std::array<long double, 3>& ref) {
  const long double scale = std::max({1.0L, std::fabs(ref[0]), std::fabs(ref[1]),
                                      std::fabs(ref[2])});
  const long double eps = std::numeric_limits<double>::epsilon();
  const long double worst = std::max({std::fabs(out[0] - ref[0]), std::fabs(out[2] - ref[1]),
                                      std::fabs(out[3] - ref[2])});
  return static_cast<double>(worst / (eps * scale));
}

TEST(SymmetricMatrixLog, IdentityMultipleGivesLogOnDiagonalAndNegativeZeros) {
  for (double a : {1.0, 2.5, 1e-300, 7e200}) {
    const Block out = logOf({a, 0.0, 0.0, a});
    EXPECT_EQ(bitsOf(out[0]), bitsOf(out[3])) << a;
    EXPECT_LE(ulpsBetween(out[0], std::log(static_cast<long double>(a))), 1.0) << a;
    EXPECT_EQ(bitsOf(out[1]), negativeZeroBits) << a;
    EXPECT_EQ(bitsOf(out[2]), negativeZeroBits) << a;
  }
  const Block identity = logOf({1.0, 0.0, 0.0, 1.0});
  EXPECT_EQ(bitsOf(identity[0]), 0u);  // ln 1 is exactly +0
}

TEST(SymmetricMatrixLog, DiagonalWithSmallerFirstElementPairsEigenvaluesBySign) {
  const Block out = logOf({1.0, 0.0, 0.0, 4.0});
  EXPECT_EQ(bitsOf(out[0]), 0u);
  EXPECT_EQ(bitsOf(out[1]), 0u);  // +0, not -0
  EXPECT_EQ(bitsOf(out[2]), 0u);
  EXPECT_LE(ulpsBetween(out[3], std::log(4.0L)), 1.0);
}

TEST(SymmetricMatrixLog, WorkedExamplesMatchReference) {
  struct Case { double a, b, d; };
  for (const Case& c : {Case{2, 1, 2}, Case{3, 1, 2}, Case{2, -1, 2},
                        Case{1, 1e-3, 1}, Case{5, 2, 1}, Case{1, 0.5, 3}}) {
    const Block out = logOf({c.a, c.b, c.b, c.d});
    EXPECT_LE(normwiseError(out, referenceLog(c.a, c.b, c.d)), 4.0)
        << c.a << " " << c.b << " " << c.d;
    EXPECT_EQ(bitsOf(out[1]), bitsOf(out[2]));
  }
  // The rounded values a reader can check by eye.
  const Block twoOne = logOf({2, 1, 1, 2});
  for (double v : twoOne) EXPECT_NEAR(v, std::log(3.0) / 2, 1e-15);
  const Block threeOne = logOf({3, 1, 1, 2});
  EXPECT_NEAR(threeOne[0], 1.019923, 1e-6);
  EXPECT_NEAR(threeOne[2], 0.430409, 1e-6);
  EXPECT_NEAR(threeOne[3], 0.589514, 1e-6);
}

TEST(SymmetricMatrixLog, NonPositiveEigenvaluesGiveNaNEverywhere) {
  // Zero: both logs are -inf and 0 * -inf is NaN. [1 2; 2 1]: eigenvalue -1.
  for (const Block& m : {Block{0, 0, 0, 0}, Block{1, 2, 2, 1},
                         Block{-1, 0, 0, -1}, Block{1, nan, nan, 1}}) {
    for (double v : logOf(m)) EXPECT_TRUE(std::isnan(v));
  }
}

// Both functions of one block read M12 and leave M21 to the stack's test.
TEST(SymmetricMatrixBlocks, UseUpperRightElementAndIgnoreLowerLeft) {
  for (int f = 0; f < testing_support::matrixFunctionCount; ++f) {
    const testing_support::MatrixFunction& function = testing_support::matrixFunctions()[f];
    auto of = [&](const Block& m) {
      Block out{};
      function.block(m.data(), out.data());
      return out;
    };
    const Block fromUpper = of({3, 1 + 5e-10, 1 + 5e-10, 2});
    const Block lowerDiffers = of({3, 1, 1 + 5e-10, 2});
    const Block lowerNaN = of({3, nan, 1 + 5e-10, 2});
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(bitsOf(lowerDiffers[i]), bitsOf(fromUpper[i])) << function.name;
      EXPECT_EQ(bitsOf(lowerNaN[i]), bitsOf(fromUpper[i])) << function.name;
    }
    EXPECT_NE(bitsOf(of({3, 1, 1, 2})[0]), bitsOf(fromUpper[0])) << function.name;
  }
}

TEST(SymmetricMatrixLog, RandomPositiveDefiniteMatchesReferenceNormwise) {
  std::mt19937_64 random(20261218);
  std::uniform_real_distribution<double> logEigen(-5.0, 5.0), angle(-3.2, 3.2);
  for (int i = 0; i < 20000; ++i) {
    const long double l1 = std::exp(logEigen(random)), l2 = std::exp(logEigen(random));
    const long double t = angle(random), c = std::cos(t), s = std::sin(t);
    const double a = static_cast<double>(l1 * c * c + l2 * s * s);
    const double b = static_cast<double>((l1 - l2) * c * s);
    const double d = static_cast<double>(l1 * s * s + l2 * c * c);
    const Block out = logOf({a, b, b, d});
    // m - f loses accuracy as the condition number grows.
    const double condition = static_cast<double>(std::max(l1, l2) / std::min(l1, l2));
    EXPECT_LE(normwiseError(out, referenceLog(a, b, d)), 4.0 * condition)
        << a << " " << b << " " << d;
  }
}

// The stack operations' symmetry test, the same for both functions.
TEST(SymmetricMatrixStacks, SymmetryToleranceIsStrictAbsoluteAndPassesNaN) {
  const double tolerance = 1e-9;
  const double justAbove = std::nextafter(tolerance, inf);
  struct Case { double m21, m12; bool passes; };
  for (const testing_support::MatrixFunction* function :
       {&testing_support::matrixFunctions()[0], &testing_support::matrixFunctions()[1]}) {
    for (const Case& c : {Case{0, tolerance, true}, Case{tolerance, 0, true},
                          Case{0, -tolerance, true}, Case{0, justAbove, false},
                          Case{0, 2e-9, false}, Case{1, 1 + 5e-10, true},
                          Case{1e6, 1e6 + 1e-6, false}, Case{nan, 1, true},
                          Case{1, nan, true}, Case{0, inf, false},
                          Case{inf, inf, true}, Case{-inf, inf, false}}) {
      const Block in{2, c.m21, c.m12, 3};
      Block out{};
      EXPECT_EQ(function->stack(in.data(), out.data(), 1), c.passes)
          << function->name << ": " << c.m21 << " " << c.m12;
      if (!c.passes) {
        for (double v : out) EXPECT_EQ(bitsOf(v), 0u) << function->name;
      }
    }
  }
}

TEST(SymmetricMatrixStacks, EmptyStackWritesNothingAndPasses) {
  for (int f = 0; f < testing_support::matrixFunctionCount; ++f) {
    double sentinel = -1.0;
    EXPECT_TRUE(testing_support::matrixFunctions()[f].stack(nullptr, &sentinel, 0));
    EXPECT_EQ(sentinel, -1.0);
  }
}

}  // namespace
