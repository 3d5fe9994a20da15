// The worked examples of both functions of the blocks, in one table: the
// elements their contracts fix bit for bit (a multiple of the identity has
// off-diagonals -0 and equal diagonals, ln 1 is +0 and e^0 is 1, zeros'
// signs, infinities past the doubles), and every other element within a
// few units of 2^-52, normwise, of the exact function of the stored block
// (MPFR: exact_log.h, exact_exp.h). Each runs through every path this CPU
// runs, the entry point and the one-block routine. What is one function's
// own (the logarithm's zero and negative eigenvalues, the exponential's
// overflow element by element) is in its own test file; the accuracy over
// whole families of blocks is accuracy_test's and exp_accuracy_test's.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "block_families.h"
#include "exact_exp.h"
#include "exact_log.h"
#include "float_bits.h"

namespace {

using testing_support::bitsOf;
using velquin::MatrixFunction;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double eps = std::numeric_limits<double>::epsilon();

// An element the contract fixes bit for bit, or one held to the reference.
struct Element {
  bool fixed;
  double value;
};
constexpr Element any{false, 0};
constexpr Element is(double value) { return {true, value}; }

struct Example {
  MatrixFunction function;
  double a, b, d;
  // Normwise bound against the exact function, in units of 2^-52
  // (max|Y - L| / max(1, max|L|) for the logarithm, max|Z - E| / max|E| for
  // the exponential); 0 where the results lie past the doubles.
  double maxEps;
  std::array<Element, 4> elements;  // Y11, Y21, Y12, Y22
  bool equalDiagonal;               // Y11 and Y22 the same bits (a*I)
};

constexpr MatrixFunction Log = MatrixFunction::Log, Exp = MatrixFunction::Exp;

const Example examples[] = {
    // a*I: the angle falls back to +0, so F(a)*I with off-diagonals -0,
    // for either zero b.
    {Log, 1, 0, 1, 1, {is(0.0), is(-0.0), is(-0.0), is(0.0)}, true},
    {Log, 1, -0.0, 1, 1, {is(0.0), is(-0.0), is(-0.0), is(0.0)}, true},
    {Exp, 1, -0.0, 1, 1, {any, is(-0.0), is(-0.0), any}, true},
    {Log, 2.5, 0, 2.5, 1, {any, is(-0.0), is(-0.0), any}, true},
    {Log, 1e-300, 0, 1e-300, 1, {any, is(-0.0), is(-0.0), any}, true},
    {Log, 7e200, 0, 7e200, 1, {any, is(-0.0), is(-0.0), any}, true},
    {Exp, 0, 0, 0, 1, {is(1.0), is(-0.0), is(-0.0), is(1.0)}, true},
    {Exp, 1, 0, 1, 1, {any, is(-0.0), is(-0.0), any}, true},
    {Exp, -2.5, 0, -2.5, 1, {any, is(-0.0), is(-0.0), any}, true},
    {Exp, 1e-300, 0, 1e-300, 1, {is(1.0), is(-0.0), is(-0.0), is(1.0)}, true},
    {Exp, 700, 0, 700, 1, {any, is(-0.0), is(-0.0), any}, true},
    {Exp, -700, 0, -700, 1, {any, is(-0.0), is(-0.0), any}, true},
    // diag(1, 4): a < d pairs the eigenvalues by the sign of a - d; the
    // off-diagonals of a diagonal block are b's zero, either way round.
    {Log, 1, 0, 4, 4, {is(0.0), is(0.0), is(0.0), any}, false},
    {Exp, 1, 0, 4, 8, {any, is(0.0), is(0.0), any}, false},
    {Log, 1, -0.0, 4, 4, {is(0.0), is(-0.0), is(-0.0), any}, false},
    {Exp, 1, -0.0, 4, 8, {any, is(-0.0), is(-0.0), any}, false},
    {Log, 4, 0, 1, 4, {any, is(0.0), is(0.0), is(0.0)}, false},
    {Exp, 4, 0, 1, 8, {any, is(0.0), is(0.0), any}, false},
    {Log, 4, -0.0, 1, 4, {any, is(-0.0), is(-0.0), is(0.0)}, false},
    {Exp, 4, -0.0, 1, 8, {any, is(-0.0), is(-0.0), any}, false},
    // [2 1; 1 2], whose logarithm is ln(3)/2 everywhere; [3 1; 1 2],
    // 1.019923 0.430409 0.589514; and others of every sign and ratio.
    {Log, 2, 1, 2, 4, {any, any, any, any}, false},
    {Log, 3, 1, 2, 4, {any, any, any, any}, false},
    {Log, 2, -1, 2, 4, {any, any, any, any}, false},
    {Log, 1, 1e-3, 1, 4, {any, any, any, any}, false},
    {Log, 5, 2, 1, 4, {any, any, any, any}, false},
    {Log, 1, 0.5, 3, 4, {any, any, any, any}, false},
    {Exp, 2, 1, 2, 8, {any, any, any, any}, false},
    {Exp, 3, 1, 2, 8, {any, any, any, any}, false},
    {Exp, 2, -1, 2, 8, {any, any, any, any}, false},
    {Exp, 1, 1e-3, 1, 8, {any, any, any, any}, false},
    {Exp, 5, 2, 1, 8, {any, any, any, any}, false},
    {Exp, 1, 0.5, 3, 8, {any, any, any, any}, false},
    {Exp, -3, 2, 1, 8, {any, any, any, any}, false},
    // cosh 1 and sinh 1, also with a -0 on the diagonal (a - d = -0 must
    // pair as +0 does); and past the doubles there.
    {Exp, 0, 1, 0, 8, {any, any, any, any}, false},
    {Exp, -0.0, 1, 0, 8, {any, any, any, any}, false},
    {Exp, 0, 1, -0.0, 8, {any, any, any, any}, false},
    {Exp, -0.0, 1000, 0, 0, {is(inf), is(inf), is(inf), is(inf)}, false},
    {Exp, -0.0, -1000, 0, 0, {is(inf), is(-inf), is(-inf), is(inf)}, false},
};

// max|Y - F| normwise against the exact function of the block, in 2^-52.
double normwiseEps(MatrixFunction function, const double* block, const double* result) {
  switch (function) {
    case MatrixFunction::Log: {
      testing_support::Reference ref;
      testing_support::initReference(ref);
      testing_support::exactLog(block, ref);
      const double error = testing_support::normwiseError(result, ref);
      testing_support::clearReference(ref);
      return error / eps;
    }
    case MatrixFunction::Exp: {
      testing_support::ExpReference ref;
      testing_support::initExpReference(ref);
      testing_support::exactExp(block, ref);
      const double error = testing_support::normwiseExpError(result, ref);
      testing_support::clearExpReference(ref);
      return error / eps;
    }
  }
  return inf;
}

TEST(WorkedExamples, BitwiseWhereTheContractFixesTheBitsElseWithinAFewUlpsOfMpfr) {
  for (const Example& example : examples) {
    const testing_support::MatrixFunction& function = testing_support::matrixFunction(example.function);
    const testing_support::Block block = testing_support::symmetric(example.a, example.b, example.d);
    const std::vector<std::vector<double>> results = testing_support::resultsOf(function, {block});
    for (size_t run = 0; run < results.size(); ++run) {
      const std::vector<double>& y = results[run];
      const std::string what = std::string(function.name) + " of [" + std::to_string(example.a) +
                               " " + std::to_string(example.b) + "; . " +
                               std::to_string(example.d) + "], run " + std::to_string(run);
      EXPECT_EQ(bitsOf(y[1]), bitsOf(y[2])) << what;
      if (example.equalDiagonal) {
        EXPECT_EQ(bitsOf(y[0]), bitsOf(y[3])) << what;
      }
      for (int i = 0; i < 4; ++i) {
        if (example.elements[i].fixed) {
          EXPECT_EQ(bitsOf(y[i]), bitsOf(example.elements[i].value))
              << what << ", element " << i << ": " << y[i];
        }
      }
      if (example.maxEps > 0) {
        EXPECT_LE(normwiseEps(example.function, block.data(), y.data()), example.maxEps) << what;
      }
    }
  }
}

}  // namespace
