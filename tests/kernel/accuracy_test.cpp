// The logarithm of every positive definite block within
// max|Y - L| / max(1, max|L|) <= 1e-13 of the exact logarithm L of the
// stored block, on every kernel path and through the one-block routine;
// and what zero and negative eigenvalues give, decided for the stored
// block itself.
//
// The reference is exact_log.h's, from the stored doubles alone. Each
// family is generated as doubles, then classified by the exact determinant
// and trace: blocks that are not positive definite are counted and left to
// the second test.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "block_families.h"
#include "exact_log.h"
#include "float_bits.h"
#include "velquin/symmetric_matrix_log.h"

namespace {

using testing_support::bitsOf;
using testing_support::clearReference;
using testing_support::exactLog;
using testing_support::initReference;
using testing_support::normwiseError;
using testing_support::Reference;
using testing_support::fromBits;
using testing_support::rotated;
using testing_support::symmetric;
using testing_support::uniform;
using Block = testing_support::Block;

constexpr double largest = std::numeric_limits<double>::max();
constexpr double bound = 1e-13;

const testing_support::MatrixFunction& logarithm =
    testing_support::matrixFunction(velquin::MatrixFunction::Log);

std::vector<std::vector<double>> resultsOf(const std::vector<Block>& blocks) {
  return testing_support::resultsOf(logarithm, blocks);
}

struct Family {
  const char* name;
  std::function<std::vector<Block>(std::mt19937_64&)> make;
};

// A positive definite block [a b; b d] with a = big and the smaller
// eigenvalue about `small`: b up to sqrt(a * small), d = small + b^2/a, so
// the eigenvector's angle is as large as the ratio lets a double hold;
// a and d swapped at random, b of either sign.
Block tilted(double big, double small, std::mt19937_64& random) {
  const double b = std::sqrt(big) * std::sqrt(small) * uniform(random, -0.999, 0.999);
  const double d = small + (b / big) * b;
  return random() % 2 ? symmetric(big, b, d) : symmetric(d, b, big);
}

std::vector<Family> families() {
  return {
      {"ordinary: eigenvalues 1e-3..1e3, any angle",
       [](std::mt19937_64& random) {
         std::vector<Block> blocks;
         for (int i = 0; i < 3000; ++i) {
           blocks.push_back(rotated(std::pow(10.0L, uniform(random, -3, 3)),
                                    std::pow(10.0L, uniform(random, -3, 3)),
                                    uniform(random, -3.2, 3.2)));
         }
         return blocks;
       }},
      {"rotated: ratios 1e6..1e15, any angle",
       [](std::mt19937_64& random) {
         std::vector<Block> blocks;
         for (int i = 0; i < 3000; ++i) {
           const long double big = std::pow(10.0L, uniform(random, -100, 100));
           blocks.push_back(rotated(big, big * std::pow(10.0L, -uniform(random, 6, 15)),
                                    uniform(random, -3.2, 3.2)));
         }
         return blocks;
       }},
      {"rotated: ratios up to 1e300, the largest angle a double holds",
       [](std::mt19937_64& random) {
         std::vector<Block> blocks;
         for (int i = 0; i < 3000; ++i) {
           const double big = std::pow(10.0, uniform(random, -4, 300));
           blocks.push_back(tilted(big, big * std::pow(10.0, -uniform(random, 0, 300)), random));
         }
         return blocks;
       }},
      {"diagonal: any two eigenvalues of normal doubles",
       [](std::mt19937_64& random) {
         std::vector<Block> blocks;
         for (int i = 0; i < 3000; ++i) {
           blocks.push_back(symmetric(std::pow(10.0, uniform(random, -307, 308)), 0.0,
                                      std::pow(10.0, uniform(random, -307, 308))));
         }
         return blocks;
       }},
      {"scaled: eigenvalues 1..10, any angle, times 10^-300..10^300",
       [](std::mt19937_64& random) {
         std::vector<Block> blocks;
         for (int i = 0; i < 3000; ++i) {
           const double s = std::pow(10.0, uniform(random, -300, 300));
           const Block m = rotated(uniform(random, 1, 10), uniform(random, 1, 10),
                                   uniform(random, -3.2, 3.2));
           blocks.push_back(symmetric(m[0] * s, m[2] * s, m[3] * s));
         }
         return blocks;
       }},
      {"scaled by 2^k, k = -1074..1023: [2 .5; .5 1] and [1.5 .5; .5 1]",
       [](std::mt19937_64&) {
         std::vector<Block> blocks;
         for (int k = -1074; k <= 1023; ++k) {
           if (k < 1023) blocks.push_back(symmetric(std::ldexp(2.0, k), std::ldexp(0.5, k), std::ldexp(1.0, k)));
           blocks.push_back(symmetric(std::ldexp(1.5, k), std::ldexp(0.5, k), std::ldexp(1.0, k)));
         }
         return blocks;
       }},
      {"top of range: entries near the largest double",
       [](std::mt19937_64& random) {
         std::vector<Block> blocks;
         for (int i = 0; i < 3000; ++i) {
           const double a = largest * uniform(random, 0.25, 1), d = largest * uniform(random, 0.25, 1);
           const double b = std::sqrt(a) * std::sqrt(d) * uniform(random, -0.999, 0.999);
           blocks.push_back(symmetric(a, b, d));
         }
         return blocks;
       }},
      {"subnormal entries",
       [](std::mt19937_64& random) {
         std::vector<Block> blocks;
         for (int i = 0; i < 3000; ++i) {
           const double a = fromBits(random() >> (12 + random() % 40));
           const double d = fromBits(random() >> (12 + random() % 40));
           const double b = std::sqrt(a) * std::sqrt(d) * uniform(random, -1, 1);
           blocks.push_back(symmetric(a, b, d));
         }
         return blocks;
       }},
      {"near identity: I + E, |E| 1e-17..1e-1",
       [](std::mt19937_64& random) {
         std::vector<Block> blocks;
         for (int i = 0; i < 3000; ++i) {
           auto small = [&] { return uniform(random, -1, 1) * std::pow(10.0, uniform(random, -17, -1)); };
           blocks.push_back(symmetric(1 + small(), small(), 1 + small()));
         }
         return blocks;
       }},
  };
}

TEST(Accuracy, EveryPositiveDefiniteBlockWithinTheBoundOnEveryPath) {
  std::mt19937_64 random(20261218);
  std::printf("%-66s %6s %6s  %s\n", "family", "blocks", "not pd", "largest normwise error");
  for (const Family& family : families()) {
    const std::vector<Block> blocks = family.make(random);
    const std::vector<std::vector<double>> results = resultsOf(blocks);
    double worst = 0;
    size_t worstAt = 0, skipped = 0;
    Reference ref;
    initReference(ref);
    for (size_t k = 0; k < blocks.size(); ++k) {
      exactLog(blocks[k].data(), ref);
      if (!ref.positiveDefinite) {
        ++skipped;
        continue;
      }
      for (const std::vector<double>& result : results) {
        const double error = normwiseError(&result[4 * k], ref);
        if (!(error <= worst)) {
          worst = error;
          worstAt = k;
        }
      }
    }
    clearReference(ref);
    std::printf("%-66s %6zu %6zu  %.3g\n", family.name, blocks.size(), skipped, worst);
    const Block& at = blocks[worstAt];
    EXPECT_LE(worst, bound) << family.name << ": [" << std::hexfloat << at[0] << " " << at[2]
                            << "; " << at[2] << " " << at[3] << "]";
    EXPECT_LT(skipped, blocks.size() / 2) << family.name;
  }
}

// The reference's conditions C_ij (Daleckii-Krein, exact_log.h) against
// central differences of its own logarithm, at 4600 bits, in steps of
// 2^-1000 of each entry: the differences are within 2^-1900 of the
// derivatives (the blocks' determinants are at least 2^-108 of a*d, so
// every step keeps them positive definite), so the two agree to 2^-400
// but for an error in either.
TEST(Accuracy, ReferenceConditionsAreThoseOfCentralDifferences) {
  const double x = fromBits(0x7FEE9EFEA8874718u), y = fromBits(0x7F42C772EFF1FAE0u);
  const Block blocks[] = {symmetric(2, 1, 2),         symmetric(3, 1, 2),
                          symmetric(1, 0.5, 3),       symmetric(5, -2, 1),
                          symmetric(1, 1e-9, 1),      symmetric(1e300, 1e290, 1e300),
                          symmetric(x, y, x),         symmetric(1, 0, 4),
                          symmetric(7, 0, 7),         symmetric(1e-300, 1e-160, 1),
                          symmetric(1e6, 0.5, 1e-6),  symmetric(1 + 0x1p-52, 1, 1),
                          symmetric(3e-310, 1e-310, 2e-310)};
  mpfr_t entries[3], step, plus, minus, sum;
  for (mpfr_t& e : entries) mpfr_init2(e, testing_support::referenceBits);
  mpfr_inits2(testing_support::referenceBits, step, plus, minus, sum, static_cast<mpfr_ptr>(nullptr));
  Reference ref, up, down;
  initReference(ref);
  initReference(up);
  initReference(down);
  for (const Block& block : blocks) {
    exactLog(block.data(), ref);
    ASSERT_TRUE(ref.positiveDefinite);
    mpfr_srcptr exactElement[3] = {ref.l11, ref.l12, ref.l22};
    mpfr_srcptr condition[3] = {ref.c11, ref.c12, ref.c22};
    for (int element = 0; element < 3; ++element) {
      mpfr_set_zero(sum, 1);
      for (int entry = 0; entry < 3; ++entry) {
        const double value = block[entry == 0 ? 0 : entry == 1 ? 2 : 3];
        if (value == 0) continue;  // its term is 0 whatever the derivative
        mpfr_set_d(step, std::ldexp(std::fabs(value), -1000), MPFR_RNDN);
        for (int side = 0; side < 2; ++side) {
          for (int i = 0; i < 3; ++i) mpfr_set_d(entries[i], block[i == 0 ? 0 : i == 1 ? 2 : 3], MPFR_RNDN);
          if (side == 0) {
            mpfr_add(entries[entry], entries[entry], step, MPFR_RNDN);
          } else {
            mpfr_sub(entries[entry], entries[entry], step, MPFR_RNDN);
          }
          Reference& at = side == 0 ? up : down;
          testing_support::exactLogOf(entries[0], entries[1], entries[2], at);
          ASSERT_TRUE(at.positiveDefinite);
        }
        mpfr_srcptr upElement[3] = {up.l11, up.l12, up.l22}, downElement[3] = {down.l11, down.l12, down.l22};
        // |(L(x + e) - L(x - e)) / (2e)| |x|
        mpfr_sub(plus, upElement[element], downElement[element], MPFR_RNDN);
        mpfr_abs(plus, plus, MPFR_RNDN);
        mpfr_div(plus, plus, step, MPFR_RNDN);
        mpfr_mul_d(plus, plus, std::fabs(value) / 2, MPFR_RNDN);
        mpfr_add(sum, sum, plus, MPFR_RNDN);
      }
      // |C - sum| <= 2^-400 max(C, |L|)
      mpfr_sub(minus, sum, condition[element], MPFR_RNDN);
      mpfr_abs(minus, minus, MPFR_RNDN);
      mpfr_abs(plus, exactElement[element], MPFR_RNDN);
      if (mpfr_cmp(condition[element], plus) > 0) mpfr_set(plus, condition[element], MPFR_RNDN);
      mpfr_mul_2si(plus, plus, -400, MPFR_RNDN);
      EXPECT_LE(mpfr_cmp(minus, plus), 0)
          << "[" << block[0] << " " << block[2] << "; . " << block[3] << "] element " << element
          << ": C " << mpfr_get_d(condition[element], MPFR_RNDN) << ", differences "
          << mpfr_get_d(sum, MPFR_RNDN);
    }
  }
  clearReference(ref);
  clearReference(up);
  clearReference(down);
  for (mpfr_t& e : entries) mpfr_clear(e);
  mpfr_clears(step, plus, minus, sum, static_cast<mpfr_ptr>(nullptr));
}

// What the kernel gives for blocks whose exact eigenvalues are known, on
// every path and alone, bit for bit where it is not a number or an
// infinity: a zero eigenvalue gives -inf from its logarithm, a negative
// one NaN, both through the final products by IEEE rules; decided for the
// stored block, so a determinant one unit of 2^-104 from zero counts.
TEST(Accuracy, ZeroAndNegativeEigenvaluesOfTheStoredBlock) {
  const uint64_t nan = 0x7FF8000000000000u, minusInf = 0xFFF0000000000000u;
  const double tiny = 0x1p-1074, e = 0x1p-52;
  struct Case {
    const char* what;
    Block block;
    int pattern;  // 0: all finite (within the bound), 1: NaN everywhere,
                  // 2: [NaN NaN; NaN -inf], 3: [-inf NaN; NaN NaN],
                  // 4: [-inf inf; inf -inf] (a rotation, b > 0)
  };
  const Case cases[] = {
      {"diag(1, 0)", symmetric(1, 0, 0), 2},
      {"diag(0, 1)", symmetric(0, 0, 1), 3},
      {"diag(-1, 0)", symmetric(-1, 0, 0), 1},
      {"zero matrix", symmetric(0, 0, 0), 1},
      {"diag(1e300, 0)", symmetric(1e300, 0, 0), 2},
      {"diag(tiny, 0)", symmetric(tiny, 0, 0), 2},
      {"[1 1; 1 1], det 0", symmetric(1, 1, 1), 4},
      {"1e300 * [1 1; 1 1]", symmetric(1e300, 1e300, 1e300), 4},
      {"[4 2; 2 1] * 2^-1070, det 0", symmetric(4 * 0x1p-1070, 2 * 0x1p-1070, 0x1p-1070), 4},
      {"[1 1+e; 1+e 1], det < 0", symmetric(1, 1 + e, 1), 1},
      {"[1+e 1; 1 1], det 2^-52", symmetric(1 + e, 1, 1), 0},
      {"[1+e 1+e; 1+e 1+2e], det 2^-52 + 2^-104", symmetric(1 + e, 1 + e, 1 + 2 * e), 0},
      {"[1 1; 1 1+e] * 2^1023, det > 0", symmetric(0x1p1023, 0x1p1023, (1 + e) * 0x1p1023), 0},
      {"[tiny 0; 0 largest]", symmetric(tiny, 0, largest), 0},
      {"[largest largest; largest largest], det 0", symmetric(largest, largest, largest), 4},
      {"[0 1; 1 0], eigenvalues +-1", symmetric(0, 1, 0), 1},
      {"[0 tiny; tiny 1], det -2^-2148", symmetric(0, tiny, 1), 1},
      {"[tiny 1e-160; 1e-160 1], det < 0", symmetric(tiny, 1e-160, 1), 1},
      {"[1e-300 1e-160; 1e-160 1], det > 0", symmetric(1e-300, 1e-160, 1), 0},
      {"-[2 1; 1 2], negative definite", symmetric(-2, -1, -2), 1},
      {"[1 2; 2 1], eigenvalues 3, -1", symmetric(1, 2, 1), 1},
      {"[-1e308 1; 1 1e-308]", symmetric(-1e308, 1, 1e-308), 1},
  };
  std::vector<Block> blocks;
  for (const Case& c : cases) blocks.push_back(c.block);
  const std::vector<std::vector<double>> results = resultsOf(blocks);
  Reference ref;
  initReference(ref);
  for (size_t k = 0; k < blocks.size(); ++k) {
    const Case& c = cases[k];
    exactLog(c.block.data(), ref);
    EXPECT_EQ(c.pattern == 0, ref.positiveDefinite) << c.what << ": the case itself is wrong";
    for (const std::vector<double>& result : results) {
      const double* y = &result[4 * k];
      if (c.pattern == 0) {
        EXPECT_LE(normwiseError(y, ref), bound) << c.what;
        continue;
      }
      const uint64_t plusInf = 0x7FF0000000000000u;
      const uint64_t first = c.pattern >= 3 ? minusInf : nan;
      const uint64_t off = c.pattern == 4 ? plusInf : nan;
      const uint64_t last = c.pattern == 2 || c.pattern == 4 ? minusInf : nan;
      const uint64_t expected[4] = {first, off, off, last};
      for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(bitsOf(y[i]), expected[i]) << c.what << " element " << i;
      }
    }
  }
  clearReference(ref);
}

// The examples a new user meets first, each within the bound.
TEST(Accuracy, FirstExamplesWithinTheBound) {
  const std::vector<Block> blocks = {symmetric(1e6, 0, 1e-6),        symmetric(1e8, 0, 1e-8),
                                     symmetric(1e9, 0, 1e-9),        symmetric(1e8, 1, 2e-8),
                                     symmetric(2e154, 1e154, 2e154), symmetric(1e155, 0, 1),
                                     symmetric(2e-200, 1e-200, 2e-200),
                                     symmetric(1, 0, 1e-17),
                                     symmetric(3e-310, 1e-310, 2e-310)};
  const std::vector<std::vector<double>> results = resultsOf(blocks);
  Reference ref;
  initReference(ref);
  for (size_t k = 0; k < blocks.size(); ++k) {
    exactLog(blocks[k].data(), ref);
    ASSERT_TRUE(ref.positiveDefinite);
    const double* y = &results[0][4 * k];
    std::printf("[%g %g; %g %g]: Y = [%.15g %.15g; . %.15g], L = [%.15g %.15g; . %.15g], error %.2g\n",
                blocks[k][0], blocks[k][2], blocks[k][2], blocks[k][3], y[0], y[2], y[3],
                mpfr_get_d(ref.l11, MPFR_RNDN), mpfr_get_d(ref.l12, MPFR_RNDN),
                mpfr_get_d(ref.l22, MPFR_RNDN), normwiseError(y, ref));
    for (const std::vector<double>& result : results) {
      EXPECT_LE(normwiseError(&result[4 * k], ref), bound) << k;
    }
  }
  clearReference(ref);
}

}  // namespace
