// The kernel's exponential against its contract where it is the
// exponential's own: diagonal blocks, overflow and underflow element by
// element, NaN entries, and random symmetric matrices against an
// independent long double reference (the worked examples of both functions
// are worked_examples_test's). Stacks on every path, the stop at the
// first failing block, the symmetry test and the element it reads are the
// paths test's and the logarithm test's, for both functions; accuracy
// against MPFR is exp_accuracy_test's.
#include "velquin/symmetric_matrix_exp.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <utility>

#include "float_bits.h"

using testing_support::bitsOf;
using Block = std::array<double, 4>;  // M11, M21, M12, M22

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

Block expOf(const Block& m) {
  Block out{};
  velquin::symmetricMatrixExp(m.data(), out.data());
  return out;
}

// expm of [a b; b d] in long double as e^m (cosh r I + sinh r / r N), with
// N = [h b; b -h], h = (a - d)/2, r = sqrt(h^2 + b^2): no angle, no
// eigenvalue pairing, nothing shared with the kernel.
std::array<long double, 3> referenceExp(long double a, long double b, long double d) {
  const long double m = (a + d) / 2, h = (a - d) / 2, r = std::sqrt(h * h + b * b);
  const long double em = std::exp(m);
  const long double sinhOverR = r == 0 ? 1.0L : std::sinh(r) / r;
  return {em * (std::cosh(r) + h * sinhOverR), em * b * sinhOverR,
          em * (std::cosh(r) - h * sinhOverR)};
}

// max|Z - E| / max|E| in units of 2^-52.
double normwiseError(const Block& out, const std::array<long double, 3>& ref) {
  const long double norm = std::max({std::fabs(ref[0]), std::fabs(ref[1]), std::fabs(ref[2])});
  const long double worst = std::max({std::fabs(out[0] - ref[0]), std::fabs(out[2] - ref[1]),
                                      std::fabs(out[3] - ref[2])});
  return static_cast<double>(worst / (norm * std::numeric_limits<double>::epsilon()));
}

// Diagonal blocks give the kernel's exp of each entry, whichever is the
// larger, with off-diagonals +0: also where one exponential overflows or
// underflows (no 0 * inf) and where an entry lies far past the range.
TEST(SymmetricMatrixExp, DiagonalGivesExpOfEachEntryAndPlusZeros) {
  struct Case { double a, d, e11, e22; };
  const double e = std::exp(1.0), e4 = std::exp(4.0);
  for (const Case& c : {Case{1, 4, e, e4}, Case{4, 1, e4, e}, Case{1000, 0, inf, 1},
                        Case{0, 1000, 1, inf}, Case{-1000, 0, 0, 1}, Case{0, -1000, 1, 0},
                        Case{1e300, 1, inf, e}, Case{1, -1e300, e, 0},
                        Case{-745.2, -800, 0, 0}, Case{1000, 2000, inf, inf}}) {
    const Block out = expOf({c.a, 0.0, 0.0, c.d});
    for (const auto& [value, expected] : {std::pair{out[0], c.e11}, std::pair{out[3], c.e22}}) {
      if (expected == 0 || std::isinf(expected)) {
        EXPECT_EQ(bitsOf(value), bitsOf(expected)) << c.a << " " << c.d << ": " << value;
      } else {
        EXPECT_LE(testing_support::ulpsBetween(value, expected), 2.0) << c.a << " " << c.d;
      }
    }
    EXPECT_EQ(bitsOf(out[1]), 0u) << c.a << " " << c.d;
    EXPECT_EQ(bitsOf(out[2]), 0u) << c.a << " " << c.d;
  }
}

// Past the range each element is inf only where it exceeds the largest
// double: [1000 b; b 0] with b tiny has s = b/1000, E22 = c^2 + s^2 e^1000,
// finite for s below 1e-63, and E12 = s c (e^1000 - 1), finite for s below
// 1e-126 (e^1000 = 1.97e434).
TEST(SymmetricMatrixExp, OverflowReachesOnlyTheElementsThatExceedTheDoubles) {
  const Block tiny = expOf({1000, 1e-300, 1e-300, 0});
  EXPECT_EQ(tiny[0], inf);
  // s = 1e-303, so E12 = 1e-303 e^1000 = 1.97e131, E22 = 1 + 1e-606 e^1000.
  EXPECT_NEAR(tiny[2] / 1.9700711140170469e131, 1.0, 1e-12);
  EXPECT_NEAR(tiny[3], 1.0, 1e-15);
  const Block small = expOf({1000, 1e-100, 1e-100, 0});
  EXPECT_EQ(small[0], inf);
  EXPECT_EQ(small[2], inf);  // 1e-103 e^1000 overflows
  EXPECT_NEAR(small[3] / 1.9700711140170469e228, 1.0, 1e-12);  // 1e-206 e^1000
}

TEST(SymmetricMatrixExp, NaNEntriesGiveTheQuietNaN) {
  for (const Block& m : {Block{nan, 0, 0, 1}, Block{1, nan, nan, 1}, Block{inf, 0, 0, -inf}}) {
    for (double v : expOf(m)) EXPECT_EQ(bitsOf(v), 0x7FF8000000000000u) << m[0] << " " << m[2];
  }
}

TEST(SymmetricMatrixExp, RandomSymmetricMatchesReferenceNormwise) {
  std::mt19937_64 random(20270121);
  std::uniform_real_distribution<double> eigen(-20.0, 20.0), angle(-3.2, 3.2);
  for (int i = 0; i < 20000; ++i) {
    const long double l1 = eigen(random), l2 = eigen(random);
    const long double t = angle(random), c = std::cos(t), s = std::sin(t);
    const double a = static_cast<double>(l1 * c * c + l2 * s * s);
    const double b = static_cast<double>((l1 - l2) * c * s);
    const double d = static_cast<double>(l1 * s * s + l2 * c * c);
    const Block out = expOf({a, b, b, d});
    const double scale = std::max({1.0, std::fabs(a), std::fabs(b), std::fabs(d)});
    EXPECT_LE(normwiseError(out, referenceExp(a, b, d)), 8.0 * scale) << a << " " << b << " " << d;
  }
}

}  // namespace
