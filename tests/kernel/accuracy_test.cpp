// The logarithm of every positive definite block within
// max|Y - L| / max(1, max|L|) <= 1e-13 of the exact logarithm L of the
// stored block, and each element L_ij within 1e-13 max(1, kappa_ij) |L_ij|
// of itself (kappa_ij its componentwise relative condition number), on
// every kernel path and through the one-block routine; and what zero and
// negative eigenvalues give, decided for the stored block itself.
//
// The reference is exact_log.h's, from the stored doubles alone. Each
// family is generated as doubles, then classified by the exact determinant
// and trace: blocks that are not positive definite are counted and left to
// the zero and negative eigenvalues' test.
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
#include "exp_element_families.h"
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
using testing_support::signedPowerOfTwo;
using testing_support::symmetric;
using testing_support::uniform;
using Block = testing_support::Block;
using Family = testing_support::ElementFamily;

constexpr double largest = std::numeric_limits<double>::max();
constexpr double bound = 1e-13;

const testing_support::MatrixFunction& logarithm =
    testing_support::matrixFunction(velquin::MatrixFunction::Log);

std::vector<std::vector<double>> resultsOf(const std::vector<Block>& blocks) {
  return testing_support::resultsOf(logarithm, blocks);
}

// A positive definite block [a b; b d] with a = big and the smaller
// eigenvalue about `small`: b up to sqrt(a * small), d = small + b^2/a, so
// the eigenvector's angle is as large as the ratio lets a double hold;
// a and d swapped at random, b of either sign.
Block tilted(double big, double small, std::mt19937_64& random) {
  const double b = std::sqrt(big) * std::sqrt(small) * uniform(random, -0.999, 0.999);
  const double d = small + (b / big) * b;
  return random() % 2 ? symmetric(big, b, d) : symmetric(d, b, big);
}

// `count` blocks, the i-th made by make(i).
std::vector<Block> blocksOf(int count, const std::function<Block(int)>& make) {
  std::vector<Block> blocks;
  for (int i = 0; i < count; ++i) blocks.push_back(make(i));
  return blocks;
}

std::vector<Family> normwiseFamilies() {
  return {
      {"ordinary: eigenvalues 1e-3..1e3, any angle",
       [](std::mt19937_64& random) {
         return blocksOf(3000, [&](int) {
           return rotated(std::pow(10.0L, uniform(random, -3, 3)),
                          std::pow(10.0L, uniform(random, -3, 3)), uniform(random, -3.2, 3.2));
         });
       }},
      {"rotated: ratios 1e6..1e15, any angle",
       [](std::mt19937_64& random) {
         return blocksOf(3000, [&](int) {
           const long double big = std::pow(10.0L, uniform(random, -100, 100));
           return rotated(big, big * std::pow(10.0L, -uniform(random, 6, 15)),
                          uniform(random, -3.2, 3.2));
         });
       }},
      {"rotated: ratios up to 1e300, the largest angle a double holds",
       [](std::mt19937_64& random) {
         return blocksOf(3000, [&](int) {
           const double big = std::pow(10.0, uniform(random, -4, 300));
           return tilted(big, big * std::pow(10.0, -uniform(random, 0, 300)), random);
         });
       }},
      {"diagonal: any two eigenvalues of normal doubles",
       [](std::mt19937_64& random) {
         return blocksOf(3000, [&](int) {
           return symmetric(std::pow(10.0, uniform(random, -307, 308)), 0.0,
                            std::pow(10.0, uniform(random, -307, 308)));
         });
       }},
      {"scaled: eigenvalues 1..10, any angle, times 10^-300..10^300",
       [](std::mt19937_64& random) {
         return blocksOf(3000, [&](int) {
           const double s = std::pow(10.0, uniform(random, -300, 300));
           const Block m = rotated(uniform(random, 1, 10), uniform(random, 1, 10),
                                   uniform(random, -3.2, 3.2));
           return symmetric(m[0] * s, m[2] * s, m[3] * s);
         });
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
         return blocksOf(3000, [&](int) {
           const double a = largest * uniform(random, 0.25, 1), d = largest * uniform(random, 0.25, 1);
           const double b = std::sqrt(a) * std::sqrt(d) * uniform(random, -0.999, 0.999);
           return symmetric(a, b, d);
         });
       }},
      {"subnormal entries",
       [](std::mt19937_64& random) {
         return blocksOf(3000, [&](int) {
           const double a = fromBits(random() >> (12 + random() % 40));
           const double d = fromBits(random() >> (12 + random() % 40));
           const double b = std::sqrt(a) * std::sqrt(d) * uniform(random, -1, 1);
           return symmetric(a, b, d);
         });
       }},
      {"near identity: I + E, |E| 1e-17..1e-1",
       [](std::mt19937_64& random) {
         return blocksOf(3000, [&](int) {
           auto small = [&] { return uniform(random, -1, 1) * std::pow(10.0, uniform(random, -17, -1)); };
           return symmetric(1 + small(), small(), 1 + small());
         });
       }},
  };
}

// A positive double with a random exponent field (0, the subnormals, to
// 2046) and fraction.
double anyPositive(std::mt19937_64& random) {
  const uint64_t bits = (random() % 2047) << 52 | (random() >> 12);
  return bits == 0 ? 0x1p-1074 : fromBits(bits);
}

// x moved by `ulps` units in the last place, kept positive.
double ulpsAway(double x, int ulps) {
  const int64_t bits = static_cast<int64_t>(bitsOf(x)) + ulps;
  return fromBits(static_cast<uint64_t>(bits < 1 ? 1 : bits));
}

// Where an element is hardest to get right on its own: the off-diagonal of
// nearly equal eigenvalues, a small difference of two logarithms of the
// size of ln m, at every scale; a tiny b; and the kinds' bounds.
std::vector<Family> elementFamilies() {
  return {
      {"the worked cases: [2 1e-20; 1e-20 2], [1e300 1e290; 1e290 1e300], ...",
       [](std::mt19937_64&) {
         const double x = fromBits(0x7FEE9EFEA8874718u), y = fromBits(0x7F42C772EFF1FAE0u);
         return std::vector<Block>{
             symmetric(2, 1e-20, 2),
             symmetric(1, 1e-9, 1),
             symmetric(1e-3, 1e-12, 1e-3),
             symmetric(1e10, 1, 1e10),
             symmetric(1e300, 1e290, 1e300),
             symmetric(fromBits(0x647433798D97B4F0u), fromBits(0x56244D1C0B3CDC6Cu),
                       fromBits(0x647433798D97B4F1u)),
             symmetric(x, y, x)};
       }},
      {"nearly isotropic, any scale: a any positive double, d 0..4 ulps off, b 2^-1..2^-1100 of a",
       [](std::mt19937_64& random) {
         return blocksOf(3000, [&](int) {
           const double a = anyPositive(random);
           double b = a * signedPowerOfTwo(random, 1, 1100);
           if (b == 0) b = random() % 2 ? 0x1p-1074 : -0x1p-1074;
           return symmetric(a, b, ulpsAway(a, static_cast<int>(random() % 9) - 4));
         });
       }},
      {"nearly equal eigenvalues, any scale: m 2^-1060..2^1020, b and (a - d)/2 2^-1..2^-60 of m",
       [](std::mt19937_64& random) {
         return blocksOf(3000, [&](int i) {
           const double m = std::ldexp(uniform(random, 1, 2), -1060 + static_cast<int>(random() % 2081));
           const double half = i % 4 == 0 ? 0.0 : m * signedPowerOfTwo(random, 1, 60);
           return symmetric(m + half, m * signedPowerOfTwo(random, 1, 60), m - half);
         });
       }},
      {"eigenvalues m (1 +- t), t 1e-8..0.9, any angle, m near 1e308, 2^+-430, 1e-230, 2^-1030",
       [](std::mt19937_64& random) {
         const double scales[] = {1e308, 0x1p430, 0x1p-430, 1e-230, 0x1p-1030};
         return blocksOf(3000, [&](int i) {
           const long double m = scales[i % 5] * uniform(random, 0.25, 0.55);
           const long double t = std::pow(10.0L, uniform(random, -8, std::log10(0.9)));
           return rotated(m * (1 + t), m * (1 - t), uniform(random, -3.2, 3.2));
         });
       }},
      {"near identity: I + E, |E11|, |E22| 0 or 1e-17..1e-1, E12 2^-1..2^-1074",
       [](std::mt19937_64& random) {
         return blocksOf(3000, [&](int) {
           auto small = [&] {
             return random() % 3 == 0 ? 0.0 : uniform(random, -1, 1) * std::pow(10.0, uniform(random, -17, -1));
           };
           return symmetric(1 + small(), signedPowerOfTwo(random, 1, 1074), 1 + small());
         });
       }},
      {"b far smaller than a - d: 2^-1..2^-1074 of min(|a - d|, sqrt(ad)), a, d 2^-1000..2^1000",
       [](std::mt19937_64& random) {
         return blocksOf(3000, [&](int) {
           const double a = std::exp2(uniform(random, -1000, 1000));
           const double d = random() % 2 ? std::exp2(uniform(random, -1000, 1000)) : a * (1 + uniform(random, -0.5, 0.5));
           const double limit = std::fmin(std::fabs(a - d), std::sqrt(a) * std::sqrt(d));
           return symmetric(a, limit * signedPowerOfTwo(random, 1, 1074), d);
         });
       }},
      {"diagonal or a tiny b, one eigenvalue e^-3..e^3, the other 1e-308..1e308",
       [](std::mt19937_64& random) {
         return blocksOf(3000, [&](int i) {
           const double big = std::pow(10.0, uniform(random, -308, 308));
           const double near = std::exp(uniform(random, -3, 3));
           const double b = i % 3 == 0 ? 0.0 : std::sqrt(big) * std::sqrt(near) * signedPowerOfTwo(random, 1, 1000);
           return random() % 2 ? symmetric(big, b, near) : symmetric(near, b, big);
         });
       }},
      {"small angles 1e-6..1e-1, eigenvalues 0.5..2 and 2^5..2^10 times it",
       [](std::mt19937_64& random) {
         return blocksOf(3000, [&](int) {
           const long double small = uniform(random, 0.5, 2);
           const long double big = small * std::exp2(static_cast<long double>(uniform(random, 5, 10)));
           const long double angle = std::pow(10.0L, uniform(random, -6, -1)) * (random() % 2 ? 1 : -1);
           return random() % 2 ? rotated(big, small, angle) : rotated(small, big, angle);
         });
       }},
      {"eigenvalue ratios near the kinds' bounds, 2^10 and 2^40, any angle, 2^-440..2^440",
       [](std::mt19937_64& random) {
         return blocksOf(3000, [&](int i) {
           const long double big = std::exp2(static_cast<long double>(uniform(random, -440, 440)));
           const long double ratio = std::exp2(static_cast<long double>((i % 2 ? 10 : 40) + uniform(random, -1, 1)));
           return rotated(big, big / ratio, uniform(random, -3.2, 3.2));
         });
       }},
  };
}

// Each result's largest error(y, ref) over the positive definite blocks,
// and where; the blocks that are not positive definite are counted.
struct Worst {
  std::vector<double> error;
  std::vector<size_t> at;
  size_t notPositiveDefinite = 0;
};

Worst worstOver(const std::vector<Block>& blocks,
                const std::vector<testing_support::NamedResult>& results,
                double (*error)(const double* y, const Reference& ref)) {
  Worst worst{std::vector<double>(results.size(), 0.0), std::vector<size_t>(results.size(), 0)};
  Reference ref;
  initReference(ref);
  for (size_t k = 0; k < blocks.size(); ++k) {
    exactLog(blocks[k].data(), ref);
    if (!ref.positiveDefinite) {
      ++worst.notPositiveDefinite;
      continue;
    }
    for (size_t p = 0; p < results.size(); ++p) {
      const double e = error(&results[p].values[4 * k], ref);
      if (!(e <= worst.error[p])) {
        worst.error[p] = e;
        worst.at[p] = k;
      }
    }
  }
  clearReference(ref);
  return worst;
}

// The result with the largest error, the first of those.
size_t worstResult(const Worst& worst) {
  size_t p = 0;
  for (size_t q = 0; q < worst.error.size(); ++q) {
    if (!(worst.error[q] <= worst.error[p])) p = q;
  }
  return p;
}

TEST(Accuracy, EveryPositiveDefiniteBlockWithinTheBoundOnEveryPath) {
  std::mt19937_64 random(20261218);
  std::printf("%-66s %6s %6s  %s\n", "family", "blocks", "not pd", "largest normwise error");
  for (const Family& family : normwiseFamilies()) {
    const std::vector<Block> blocks = family.make(random);
    const Worst worst = worstOver(blocks, testing_support::namedResultsOf(logarithm, blocks),
                                  testing_support::normwiseError);
    const size_t p = worstResult(worst);
    std::printf("%-66s %6zu %6zu  %.3g\n", family.name, blocks.size(), worst.notPositiveDefinite,
                worst.error[p]);
    const Block& at = blocks[worst.at[p]];
    EXPECT_LE(worst.error[p], bound) << family.name << ": [" << std::hexfloat << at[0] << " "
                                     << at[2] << "; " << at[2] << " " << at[3] << "]";
    EXPECT_LT(worst.notPositiveDefinite, blocks.size() / 2) << family.name;
  }
}

// Every element within its own bound, on every family, normwise and
// elementwise: |Y_ij - L_ij| <= 1e-13 max(1, kappa_ij) |L_ij| (below the
// normal doubles, stricter, exact_log.h's elementwiseLogError). Printed:
// each family's largest error in those units, on each path, the entry
// point and the one-block routine.
TEST(Accuracy, EveryElementWithinItsOwnBoundOnEveryPath) {
  std::mt19937_64 random(20270301);
  std::vector<Family> families = normwiseFamilies();
  for (Family& family : elementFamilies()) families.push_back(std::move(family));
  bool header = true;
  for (const Family& family : families) {
    const std::vector<Block> blocks = family.make(random);
    const std::vector<testing_support::NamedResult> results =
        testing_support::namedResultsOf(logarithm, blocks);
    if (header) {
      std::printf("%-94s %6s %6s", "family", "blocks", "not pd");
      for (const testing_support::NamedResult& result : results) std::printf(" %12s", result.name.c_str());
      std::printf("\n");
      header = false;
    }
    const Worst worst = worstOver(blocks, results, testing_support::elementwiseLogError);
    std::printf("%-94s %6zu %6zu", family.name, blocks.size(), worst.notPositiveDefinite);
    for (double error : worst.error) std::printf(" %12.3g", error);
    std::printf("\n");
    const size_t p = worstResult(worst);
    const Block& at = blocks[worst.at[p]];
    const double* y = &results[p].values[4 * worst.at[p]];
    EXPECT_LE(worst.error[p], bound) << family.name << ", " << results[p].name << ": ["
                                     << std::hexfloat << at[0] << " " << at[2] << "; " << at[2]
                                     << " " << at[3] << "] gives [" << y[0] << " " << y[2] << "; "
                                     << y[2] << " " << y[3] << "]";
    EXPECT_LT(worst.notPositiveDefinite, blocks.size() / 2) << family.name;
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
