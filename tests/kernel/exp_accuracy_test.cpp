// The exponential of every symmetric block with finite entries within the
// bounds the kernel's comments derive, on every kernel path and through
// the one-block routine (exact_exp.h: closedFormExpBound, per
// max(1, max|Y|), where the exact eigenvalues lie in the normal range, and
// carefulFormExpBound beyond it): normwise, max|Z - E| / max|E|, on
// families across the normal range; every element of every block, by the
// elementwise contract's words (elementwiseExpError: relative to itself,
// of 2^-1022 below the normal doubles, inf where it exceeds the largest
// double by more than the bound, its sign right), on the families of
// exp_element_families.h, on families past the range and on blocks at its
// ends; and the round trips through the logarithm.
//
// The reference is exact_exp.h's, from the stored doubles alone. The
// normwise families are generated as doubles, then classified by their
// exact eigenvalues: the blocks of the other kind are counted and left to
// the elementwise tests. Each test prints each family's largest error over
// every path (which give the same bits) beside the bound it holds.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "block_families.h"
#include "exact_exp.h"
#include "exp_element_families.h"
#include "exact_log.h"
#include "float_bits.h"

namespace {

using testing_support::Block;
using testing_support::ExpReference;
using testing_support::fromBits;
using testing_support::rotated;
using testing_support::symmetric;
using testing_support::uniform;

constexpr double inf = std::numeric_limits<double>::infinity();

const testing_support::MatrixFunction& exponential =
    testing_support::matrixFunction(velquin::MatrixFunction::Exp);
const testing_support::MatrixFunction& logarithm =
    testing_support::matrixFunction(velquin::MatrixFunction::Log);

double largestEntry(const Block& block) {
  return std::max({std::fabs(block[0]), std::fabs(block[2]), std::fabs(block[3])});
}

struct Family {
  const char* name;
  std::function<std::vector<Block>(std::mt19937_64&)> make;
};

// `count` blocks of eigenvalues l1(), l2() at any angle.
std::vector<Block> rotatedBlocks(int count, std::mt19937_64& random,
                                 const std::function<double()>& l1,
                                 const std::function<double()>& l2) {
  std::vector<Block> blocks;
  for (int i = 0; i < count; ++i) {
    const double first = l1(), second = l2();
    blocks.push_back(rotated(first, second, uniform(random, -3.2, 3.2)));
  }
  return blocks;
}

// The families within the normal range, with some blocks just past it
// where they reach its ends (those are classified out).
std::vector<Family> normalRangeFamilies() {
  return {
      {"ordinary: eigenvalues -10..10, any angle",
       [](std::mt19937_64& random) {
         auto l = [&] { return uniform(random, -10, 10); };
         return rotatedBlocks(3000, random, l, l);
       }},
      {"indefinite: one eigenvalue 0.1..300, the other -300..-0.1",
       [](std::mt19937_64& random) {
         return rotatedBlocks(3000, random, [&] { return std::pow(10.0, uniform(random, -1, 2.48)); },
                              [&] { return -std::pow(10.0, uniform(random, -1, 2.48)); });
       }},
      {"eigenvalues across -708..709, any angle",
       [](std::mt19937_64& random) {
         auto l = [&] { return uniform(random, -708.3, 709.7); };
         return rotatedBlocks(3000, random, l, l);
       }},
      {"eigenvalues at the ends, 700..709.7 and -708.3..-690",
       [](std::mt19937_64& random) {
         return rotatedBlocks(3000, random, [&] { return uniform(random, 700, 709.7); },
                              [&] { return uniform(random, -708.3, -690); });
       }},
      {"nearly equal eigenvalues, -700..700, gaps 2^-60..2^-1",
       [](std::mt19937_64& random) {
         std::vector<Block> blocks;
         for (int i = 0; i < 3000; ++i) {
           const double l = uniform(random, -700, 700);
           const double gap = std::ldexp(uniform(random, 1, 2), -static_cast<int>(random() % 60) - 1);
           blocks.push_back(rotated(l, l + gap, uniform(random, -3.2, 3.2)));
         }
         return blocks;
       }},
      {"diagonal, and a tiny angle: eigenvalues across -708..709",
       [](std::mt19937_64& random) {
         std::vector<Block> blocks;
         for (int i = 0; i < 3000; ++i) {
           const double a = uniform(random, -708.3, 709.7), d = uniform(random, -708.3, 709.7);
           const double b = i % 2 ? 0.0 : std::ldexp(uniform(random, -1, 1), -static_cast<int>(random() % 1070));
           blocks.push_back(symmetric(a, b, d));
         }
         return blocks;
       }},
      {"near-zero blocks: entries 1e-17..1e-1",
       [](std::mt19937_64& random) {
         std::vector<Block> blocks;
         for (int i = 0; i < 3000; ++i) {
           auto small = [&] { return uniform(random, -1, 1) * std::pow(10.0, uniform(random, -17, -1)); };
           blocks.push_back(symmetric(small(), small(), small()));
         }
         return blocks;
       }},
      {"scaled by 2^k, k = -1074..9: [2 .5; .5 1], [1 .5; .5 -1.5], [0 1; 1 0]",
       [](std::mt19937_64&) {
         std::vector<Block> blocks;
         for (int k = -1074; k <= 9; ++k) {
           blocks.push_back(symmetric(std::ldexp(2.0, k), std::ldexp(0.5, k), std::ldexp(1.0, k)));
           blocks.push_back(symmetric(std::ldexp(1.0, k), std::ldexp(0.5, k), std::ldexp(-1.5, k)));
           blocks.push_back(symmetric(0.0, std::ldexp(1.0, k), 0.0));
         }
         return blocks;
       }},
      {"subnormal entries",
       [](std::mt19937_64& random) {
         std::vector<Block> blocks;
         for (int i = 0; i < 3000; ++i) {
           auto subnormal = [&] {
             const double x = fromBits(random() >> (12 + random() % 40));
             return random() % 2 ? x : -x;
           };
           blocks.push_back(symmetric(subnormal(), subnormal(), subnormal()));
         }
         return blocks;
       }},
  };
}

TEST(ExpAccuracy, EveryBlockOfTheNormalRangeWithinTheBoundOnEveryPath) {
  std::mt19937_64 random(20270117);
  std::printf("%-72s %6s %6s  %s %.2g\n", "family", "blocks", "beyond",
              "largest error / max(1, max|Y|), bound", testing_support::closedFormExpBound);
  for (const Family& family : normalRangeFamilies()) {
    const std::vector<Block> blocks = family.make(random);
    const std::vector<std::vector<double>> results = testing_support::resultsOf(exponential, blocks);
    double worst = 0;
    size_t worstAt = 0, skipped = 0;
    ExpReference ref;
    testing_support::initExpReference(ref);
    for (size_t k = 0; k < blocks.size(); ++k) {
      testing_support::exactExp(blocks[k].data(), ref);
      if (!ref.normalRange) {
        ++skipped;
        continue;
      }
      const double scale = std::max(1.0, largestEntry(blocks[k]));
      for (const std::vector<double>& result : results) {
        const double error = testing_support::normwiseExpError(&result[4 * k], ref) / scale;
        if (!(error <= worst)) {
          worst = error;
          worstAt = k;
        }
      }
    }
    testing_support::clearExpReference(ref);
    std::printf("%-72s %6zu %6zu  %.3g\n", family.name, blocks.size(), skipped, worst);
    const Block& at = blocks[worstAt];
    EXPECT_LE(worst, testing_support::closedFormExpBound) << family.name << ": [" << std::hexfloat << at[0] << " " << at[2]
                            << "; " << at[2] << " " << at[3] << "]";
    EXPECT_LT(skipped, blocks.size() / 2) << family.name;
  }
}

// The largest elementwise error of a family's blocks, over every result,
// for the blocks of either bound: those whose exact eigenvalues lie in the
// normal range and those beyond it.
struct ElementErrors {
  double worst[2] = {0, 0};  // normal range, beyond
  size_t blocks[2] = {0, 0};
  size_t worstAt[2] = {0, 0}, worstResult[2] = {0, 0};
};

ElementErrors elementErrors(const std::vector<Block>& blocks,
                            const std::vector<std::vector<double>>& results) {
  ElementErrors errors;
  ExpReference ref;
  testing_support::initExpReference(ref);
  for (size_t k = 0; k < blocks.size(); ++k) {
    testing_support::exactExp(blocks[k].data(), ref);
    const int kind = ref.normalRange ? 0 : 1;
    ++errors.blocks[kind];
    for (size_t p = 0; p < results.size(); ++p) {
      const double error = testing_support::elementwiseExpError(&results[p][4 * k], blocks[k].data(), ref);
      if (!(error <= errors.worst[kind])) {
        errors.worst[kind] = error;
        errors.worstAt[kind] = k;
        errors.worstResult[kind] = p;
      }
    }
  }
  testing_support::clearExpReference(ref);
  return errors;
}

// A kind's largest error as the tables print it, "none" without blocks.
std::string largest(const ElementErrors& errors, int kind) {
  if (errors.blocks[kind] == 0) return "none";
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", errors.worst[kind]);
  return text;
}

// Each kind's largest error held to its bound, the block that gives it named.
void expectWithinDerivedBounds(const char* family, const std::vector<Block>& blocks,
                               const std::vector<std::vector<double>>& results,
                               const ElementErrors& errors) {
  const double bounds[2] = {testing_support::closedFormExpBound,
                            testing_support::carefulFormExpBound};
  for (int kind : {0, 1}) {
    if (errors.blocks[kind] == 0) continue;
    const Block& at = blocks[errors.worstAt[kind]];
    const double* z = &results[errors.worstResult[kind]][4 * errors.worstAt[kind]];
    EXPECT_LE(errors.worst[kind], bounds[kind])
        << family << ": [" << std::hexfloat << at[0] << " " << at[2] << "; " << at[2] << " "
        << at[3] << "] gives [" << z[0] << " " << z[2] << "; " << z[2] << " " << z[3]
        << "] (result " << errors.worstResult[kind] << ")";
  }
}

// Every element within its own bound, on the families of
// exp_element_families.h, through every path, the entry point and the
// one-block routine, by elementwiseExpError. Printed: each family's
// largest error in units of max(1, max|Y|) max(|E_ij|, 2^-1022), over every
// element and path, of its blocks in the normal range and beyond.
TEST(ExpAccuracy, EveryElementWithinItsOwnBoundOnEveryPath) {
  std::mt19937_64 random(20270122);
  std::printf("%-88s %6s  %-14s %s\n", "family", "blocks", "normal range", "beyond");
  std::printf("%-88s %6s  %-14.2g %.2g\n", "  bound", "", testing_support::closedFormExpBound,
              testing_support::carefulFormExpBound);
  for (const testing_support::ElementFamily& family : testing_support::expElementFamilies()) {
    const std::vector<Block> blocks = family.make(random);
    const std::vector<std::vector<double>> results = testing_support::resultsOf(exponential, blocks);
    const ElementErrors errors = elementErrors(blocks, results);
    std::printf("%-88s %6zu  %-14s %s\n", family.name, blocks.size(), largest(errors, 0).c_str(),
                largest(errors, 1).c_str());
    expectWithinDerivedBounds(family.name, blocks, results, errors);
  }
}

// Beyond the normal range, element by element, by the elementwise
// contract's words (elementwiseExpError) with the careful form's bound: an
// element that exceeds the largest double by more than the bound is that
// infinity; every other is within the bound of the exact element relative
// to itself, or of 2^-1022 where it is below the normal doubles; never NaN.
// (The careful form makes each element from exponentials of sums of a few
// hundred to a few thousand, each within a few ulps: 2^-52 (8|l| + 1500)
// relative, where max|Y| is at least |l|/2.5.)
std::vector<Family> beyondRangeFamilies() {
  return {
      {"overflow: eigenvalues 709.8..2000 and -2000..2000, any angle",
       [](std::mt19937_64& random) {
         return rotatedBlocks(3000, random, [&] { return uniform(random, 709.8, 2000); },
                              [&] { return uniform(random, -2000, 2000); });
       }},
      {"overflow, nearly equal eigenvalues 709.8..2000, gaps 2^-40..2^3",
       [](std::mt19937_64& random) {
         std::vector<Block> blocks;
         for (int i = 0; i < 3000; ++i) {
           const double l = uniform(random, 709.8, 1990);
           const double gap = std::ldexp(uniform(random, 1, 2), 3 - static_cast<int>(random() % 44));
           blocks.push_back(rotated(l, l + gap, uniform(random, -3.2, 3.2)));
         }
         return blocks;
       }},
      {"overflow, diagonal or a tiny angle: s^2 e^l finite or not",
       [](std::mt19937_64& random) {
         std::vector<Block> blocks;
         for (int i = 0; i < 3000; ++i) {
           const double a = uniform(random, 709.8, 2000), d = uniform(random, -800, 700);
           const double b = i % 3 == 0 ? 0.0 : std::ldexp(uniform(random, -1, 1), -static_cast<int>(random() % 1074));
           blocks.push_back(random() % 2 ? symmetric(a, b, d) : symmetric(d, b, a));
         }
         return blocks;
       }},
      {"underflow: eigenvalues -2000..-708.4, any angle",
       [](std::mt19937_64& random) {
         auto l = [&] { return uniform(random, -2000, -708.4); };
         return rotatedBlocks(3000, random, l, l);
       }},
      {"one eigenvalue below -708.4 (to -1e6), the other -700..700",
       [](std::mt19937_64& random) {
         return rotatedBlocks(3000, random, [&] { return -std::pow(10.0, uniform(random, 2.86, 6)); },
                              [&] { return uniform(random, -700, 700); });
       }},
      {"one eigenvalue near 0, the other -1e300..-1e3: m + f would cancel",
       [](std::mt19937_64& random) {
         std::vector<Block> blocks;
         for (int i = 0; i < 3000; ++i) {
           const double big = -std::pow(10.0, uniform(random, 3, 300));
           const double small = uniform(random, -5, 5);
           const double b = std::sqrt(-big) * uniform(random, -3, 3);
           // [big b; b d] with eigenvalue about small: d = small + b^2/big.
           blocks.push_back(symmetric(big, b, small + (b / big) * b));
         }
         return blocks;
       }},
      {"entries past 2^510: squares overflow in the formula",
       [](std::mt19937_64& random) {
         std::vector<Block> blocks;
         for (int i = 0; i < 3000; ++i) {
           const double top = std::ldexp(uniform(random, 1, 2), 510 + static_cast<int>(random() % 513));
           auto entry = [&] { return random() % 4 == 0 ? uniform(random, -5, 5) : top * uniform(random, -1, 1); };
           blocks.push_back(symmetric(entry(), entry(), entry()));
         }
         return blocks;
       }},
  };
}

TEST(ExpAccuracy, BeyondTheRangeEachElementOverflowsAndUnderflowsAsTheBoundAllows) {
  std::mt19937_64 random(20270118);
  std::printf("%-72s %6s %6s %8s %8s  %-14s %s\n", "family", "blocks", "normal", "inf elts",
              "0 elts", "normal range", "beyond");
  std::printf("%-72s %6s %6s %8s %8s  %-14.2g %.2g\n", "  bound", "", "", "", "",
              testing_support::closedFormExpBound, testing_support::carefulFormExpBound);
  for (const Family& family : beyondRangeFamilies()) {
    const std::vector<Block> blocks = family.make(random);
    const std::vector<std::vector<double>> results = testing_support::resultsOf(exponential, blocks);
    const ElementErrors errors = elementErrors(blocks, results);
    size_t infinite = 0, zero = 0;
    for (size_t k = 0; k < blocks.size(); ++k) {
      for (int i = 0; i < 4; ++i) {
        infinite += std::isinf(results[0][4 * k + i]);
        zero += results[0][4 * k + i] == 0.0;
      }
    }
    std::printf("%-72s %6zu %6zu %8zu %8zu  %-14s %s\n", family.name, blocks.size(),
                errors.blocks[0], infinite, zero, largest(errors, 0).c_str(),
                largest(errors, 1).c_str());
    expectWithinDerivedBounds(family.name, blocks, results, errors);
  }
}

// At the ends of the range the bound is what the words allow: an element
// within it of the largest double may be inf or finite, on either side of
// the largest double, and one below the normal doubles within it in units
// of 2^-1022 may be 0. Each block's element E11 by the elementwise contract
// on every path, and what the kernel gives for it.
TEST(ExpAccuracy, AtTheEndsOfTheRangeElementsAreWhatTheBoundAllows) {
  enum class Outcome { Infinite, Finite, Zero };
  struct Case {
    const char* what;
    Block block;
    Outcome outcome;
  };
  const double justBelowLnMax = 0x1.62e42fefa39efp+9;  // 709.78271289338397, 0x40862E42FEFA39EF
  const double lnOfSmallest = -744.448104;                     // e^-744.448104 = 0.992 2^-1074
  const Case cases[] = {
      {"[x 1e-300; 1e-300 x], x = 0x40862E42FEFA39EF: E11 finite, 2.4e-14 below the largest double",
       symmetric(justBelowLnMax, 1e-300, justBelowLnMax), Outcome::Infinite},
      {"[708.83472491257839 37.156179085780252; ... -745.54448944697299]: E11 3.4e-13 above it",
       symmetric(0x1.626ad84414572p+9, 0x1.293fdad20df68p+5, -0x1.74c5b1d487e21p+9),
       Outcome::Finite},
      {"diag([710 0]): E11 1.25 times the largest double", symmetric(710, 0, 0), Outcome::Infinite},
      {"[y 1e-300; 1e-300 y], y = -744.448104: E11 0.992 2^-1074",
       symmetric(lnOfSmallest, 1e-300, lnOfSmallest), Outcome::Zero},
      {"diag([-744.448104 0]): E11 0.992 2^-1074", symmetric(lnOfSmallest, 0, 0), Outcome::Finite},
  };
  ExpReference ref;
  testing_support::initExpReference(ref);
  for (const Case& c : cases) {
    const std::vector<std::vector<double>> results = testing_support::resultsOf(exponential, {c.block});
    testing_support::exactExp(c.block.data(), ref);
    const double bound = testing_support::derivedExpBound(ref);
    for (const std::vector<double>& z : results) {
      EXPECT_LE(testing_support::elementwiseExpError(z.data(), c.block.data(), ref), bound) << c.what;
      const Outcome outcome = std::isinf(z[0]) ? Outcome::Infinite : z[0] == 0 ? Outcome::Zero
                                                                                  : Outcome::Finite;
      EXPECT_EQ(static_cast<int>(outcome), static_cast<int>(c.outcome))
          << c.what << ": E11 " << mpfr_get_d(ref.e11, MPFR_RNDN) << " gives " << z[0];
    }
    mpfr_printf("%-96s E11 %.17Rg gives %.17g\n", c.what, ref.e11, results[0][0]);
  }
  testing_support::clearExpReference(ref);
}

// Worst normwise error of `results` against `expected`, relative to
// max|expected| times `scale`, over the blocks `use` keeps.
struct RoundTrip {
  double worst = 0;
  size_t worstAt = 0, used = 0;
};

void account(RoundTrip& trip, size_t k, double error) {
  ++trip.used;
  if (!(error <= trip.worst)) {
    trip.worst = error;
    trip.worstAt = k;
  }
}

// max|z - y| over the three elements, and max|y|.
double largestDifference(const double* z, const Block& y) {
  if (std::memcmp(&z[1], &z[2], sizeof(double)) != 0) return inf;
  double worst = 0;
  for (int i : {0, 2, 3}) worst = std::fmax(worst, std::isnan(z[i]) ? inf : std::fabs(z[i] - y[i]));
  return worst;
}

// exp(log X) = X for positive definite X with eigenvalues 1e-300..1e300:
// max|Z - X| / max|X| <= 2e-13 max(1, max|log X|), through every path of
// both functions (the path's logarithm, then its exponential) and the
// one-block routines.
TEST(RoundTrip, ExpOfLogGivesBackEveryPositiveDefiniteBlock) {
  std::mt19937_64 random(20270119);
  const std::vector<Family> families = {
      {"eigenvalues 1e-3..1e3, any angle",
       [](std::mt19937_64& random) {
         auto l = [&] { return std::pow(10.0, uniform(random, -3, 3)); };
         return rotatedBlocks(3000, random, l, l);
       }},
      {"eigenvalues 1e-300..1e300, any angle",
       [](std::mt19937_64& random) {
         auto l = [&] { return std::pow(10.0, uniform(random, -300, 300)); };
         return rotatedBlocks(3000, random, l, l);
       }},
      {"diagonal, eigenvalues 1e-300..1e300",
       [](std::mt19937_64& random) {
         std::vector<Block> blocks;
         for (int i = 0; i < 3000; ++i) {
           blocks.push_back(symmetric(std::pow(10.0, uniform(random, -300, 300)), 0.0,
                                      std::pow(10.0, uniform(random, -300, 300))));
         }
         return blocks;
       }},
      {"eigenvalue ratios 2^9..2^11, any angle, where the logarithm's forms meet",
       [](std::mt19937_64& random) {
         std::vector<Block> blocks;
         for (int i = 0; i < 3000; ++i) {
           const double small = std::pow(10.0, uniform(random, -3, 3));
           blocks.push_back(rotated(small * std::exp2(uniform(random, 9, 11)), small,
                                    uniform(random, -3.2, 3.2)));
         }
         return blocks;
       }},
      {"nearly equal eigenvalues 1e-3..1e3, 2^-1..2^-50 apart, any angle",
       [](std::mt19937_64& random) {
         std::vector<Block> blocks;
         for (int i = 0; i < 3000; ++i) {
           const double l = std::pow(10.0, uniform(random, -3, 3));
           const double gap = l * std::ldexp(uniform(random, 1, 2), -1 - static_cast<int>(random() % 50));
           blocks.push_back(rotated(l + gap, l, uniform(random, -3.2, 3.2)));
         }
         return blocks;
       }},
      {"scaled: eigenvalues 1..10 times 10^-290..10^290",
       [](std::mt19937_64& random) {
         std::vector<Block> blocks;
         for (int i = 0; i < 3000; ++i) {
           const double s = std::pow(10.0, uniform(random, -290, 290));
           const Block m = rotated(uniform(random, 1, 10), uniform(random, 1, 10), uniform(random, -3.2, 3.2));
           blocks.push_back(symmetric(m[0] * s, m[2] * s, m[3] * s));
         }
         return blocks;
       }},
  };
  const std::vector<testing_support::StackRunner> runners = testing_support::everyStackRunner();
  std::printf("%-44s %6s %6s  %s\n", "family", "blocks", "not pd", "largest error / max(1, max|log X|)");
  for (const Family& family : families) {
    const std::vector<Block> blocks = family.make(random);
    const std::vector<double> stack = testing_support::stackOf(blocks);
    // Each path's logarithm, then the same path's exponential.
    std::vector<std::vector<double>> results;
    for (const testing_support::StackRunner& log : runners) {
      if (log.function != &logarithm) continue;
      if (!testing_support::runnable(log)) {
        std::printf("%s\n", testing_support::notRunLine(*log.path).c_str());
        continue;
      }
      for (const testing_support::StackRunner& exp : runners) {
        if (exp.function != &exponential || exp.path != log.path) continue;
        std::vector<double> l(stack.size()), z(stack.size());
        ASSERT_TRUE(testing_support::runStack(log, stack.data(), l.data(), blocks.size()));
        ASSERT_TRUE(testing_support::runStack(exp, l.data(), z.data(), blocks.size()));
        results.push_back(z);
      }
    }
    std::vector<double> l(stack.size()), z(stack.size());
    for (size_t k = 0; k < blocks.size(); ++k) {
      logarithm.block(&stack[4 * k], &l[4 * k]);
      exponential.block(&l[4 * k], &z[4 * k]);
    }
    results.push_back(z);

    RoundTrip trip;
    testing_support::Reference ref;
    testing_support::initReference(ref);
    for (size_t k = 0; k < blocks.size(); ++k) {
      testing_support::exactLog(blocks[k].data(), ref);
      if (!ref.positiveDefinite) continue;
      const double scale = std::max(1.0, mpfr_get_d(ref.scale, MPFR_RNDN)) * largestEntry(blocks[k]);
      for (const std::vector<double>& result : results) {
        account(trip, k, largestDifference(&result[4 * k], blocks[k]) / scale);
      }
    }
    testing_support::clearReference(ref);
    const size_t notPositiveDefinite = blocks.size() - trip.used / results.size();
    std::printf("%-44s %6zu %6zu  %.3g\n", family.name, blocks.size(), notPositiveDefinite, trip.worst);
    const Block& at = blocks[trip.worstAt];
    EXPECT_LE(trip.worst, 2e-13) << family.name << ": [" << std::hexfloat << at[0] << " " << at[2]
                                 << "; " << at[2] << " " << at[3] << "]";
    EXPECT_LT(notPositiveDefinite, blocks.size() / 2) << family.name;
  }
}

// log(exp Y) = Y for symmetric Y with eigenvalues in [-708.39, 709.78],
// where both exponentials are normal doubles (beyond, exp Y overflows or
// underflows and nothing leads back to Y), whose spread s = l1 - l2 is at
// most 30: max|W - Y| <= 2e-13 max(1, max|Y|)
// where s <= 8, and beyond that at most four times as far from Y as the
// way back from the exact exponential rounded to doubles: the stored
// exponential's smaller eigenvalue is known only to about u e^s of
// itself, which no exponential can improve on (at s = 30, 1e-3), and the
// kernel's exponential is within a few ulps where rounding is within half
// of one.
TEST(RoundTrip, LogOfExpGivesBackEveryBlockAsTheRoundedExponentialAllows) {
  std::mt19937_64 random(20270120);
  const double lowest = -708.39, highest = 709.78;  // e^l a normal double
  std::printf("%6s %6s  %-28s %s\n", "spread", "blocks", "largest error / max(1, max|Y|)",
              "through the rounded exact exponential");
  for (double spread : {0.0, 1.0, 2.0, 4.0, 6.0, 8.0, 10.0, 15.0, 20.0, 30.0}) {
    std::vector<Block> blocks;
    for (int i = 0; i < 3000; ++i) {
      // Half of them anywhere in the range, up to its ends, half near 0,
      // where max|Y| is smallest against the spread.
      const double gap = i % 4 < 2 ? spread : spread * uniform(random, 0, 1);
      const double l = i % 2 ? uniform(random, lowest, highest - gap) : uniform(random, -spread, 0);
      blocks.push_back(rotated(l, l + gap, uniform(random, -3.2, 3.2)));
    }
    const std::vector<double> stack = testing_support::stackOf(blocks);
    std::vector<double> z(stack.size()), w(stack.size()), rounded(stack.size()),
        fromRounded(stack.size());
    ASSERT_TRUE(exponential.stack(stack.data(), z.data(), blocks.size()));
    ASSERT_TRUE(logarithm.stack(z.data(), w.data(), blocks.size()));
    ExpReference ref;
    testing_support::initExpReference(ref);
    for (size_t k = 0; k < blocks.size(); ++k) {
      testing_support::exactExp(blocks[k].data(), ref);
      rounded[4 * k] = mpfr_get_d(ref.e11, MPFR_RNDN);
      rounded[4 * k + 1] = rounded[4 * k + 2] = mpfr_get_d(ref.e12, MPFR_RNDN);
      rounded[4 * k + 3] = mpfr_get_d(ref.e22, MPFR_RNDN);
    }
    testing_support::clearExpReference(ref);
    ASSERT_TRUE(logarithm.stack(rounded.data(), fromRounded.data(), blocks.size()));
    double worst = 0, worstRounded = 0;
    for (size_t k = 0; k < blocks.size(); ++k) {
      const double scale = std::max(1.0, largestEntry(blocks[k]));
      worst = std::fmax(worst, largestDifference(&w[4 * k], blocks[k]) / scale);
      worstRounded = std::fmax(worstRounded, largestDifference(&fromRounded[4 * k], blocks[k]) / scale);
    }
    std::printf("%6.0f %6zu  %-28.3g %.3g\n", spread, blocks.size(), worst, worstRounded);
    if (spread <= 8) {
      EXPECT_LE(worst, 2e-13) << "spread " << spread;
    } else {
      EXPECT_LE(worst, 2e-13 + 4 * worstRounded) << "spread " << spread;
    }
  }
}

}  // namespace
