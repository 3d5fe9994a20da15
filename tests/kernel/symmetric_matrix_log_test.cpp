// The kernel's logarithm against its contract where it is the
// logarithm's own: zero and negative eigenvalues; and, for both functions
// of the blocks, the element each reads and the stack operations' symmetry
// test at its edges. The worked examples of both are worked_examples_test's,
// the accuracy accuracy_test's; stacks on every path, and the stop at the
// first failing block, are the paths test's.
#include "velquin/symmetric_matrix_log.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "float_bits.h"
#include "matrix_functions.h"

using testing_support::bitsOf;
using Block = std::array<double, 4>;  // M11, M21, M12, M22

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

Block logOf(const Block& m) {
  Block out{};
  velquin::symmetricMatrixLog(m.data(), out.data());
  return out;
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

// The stack operations' symmetry test, the same for both functions.
TEST(SymmetricMatrixStacks, SymmetryToleranceIsStrictAbsoluteAndPassesNaN) {
  const double tolerance = velquin::symmetryTolerance;
  const double justAbove = std::nextafter(tolerance, inf);
  struct Case { double m21, m12; bool passes; };
  for (int f = 0; f < testing_support::matrixFunctionCount; ++f) {
    const testing_support::MatrixFunction* function = &testing_support::matrixFunctions()[f];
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
