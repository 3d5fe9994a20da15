// Families of blocks on which each element of the exponential is hardest
// to get right on its own, not only in the norm: where the off-diagonal is
// a small difference of two large exponentials, or a tiny b times a large
// one, or a diagonal's smaller term is the one that matters. Shared by the
// accuracy test and by whatever else compares an exponential with the
// exact one on the same blocks.
#ifndef VELQUIN_TESTS_EXP_ELEMENT_FAMILIES_H
#define VELQUIN_TESTS_EXP_ELEMENT_FAMILIES_H

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "block_families.h"

namespace testing_support {

struct ElementFamily {
  const char* name;
  std::function<std::vector<Block>(std::mt19937_64&)> make;
};

// 2^-k times a uniform in [1, 2), of either sign, for k in [low, high].
inline double signedPowerOfTwo(std::mt19937_64& random, int low, int high) {
  const int k = low + static_cast<int>(random() % static_cast<uint64_t>(high - low + 1));
  const double x = std::ldexp(uniform(random, 1, 2), -k);
  return random() % 2 ? x : -x;
}

// Any angle, or with one chance in four an angle of 2^-1..2^-60.
inline double anyAngle(std::mt19937_64& random) {
  if (random() % 4 == 0) return signedPowerOfTwo(random, 1, 60);
  return uniform(random, -3.2, 3.2);
}

// 3000 blocks of mean -meanBound..meanBound and half-gap r in
// [lowestR, highestR], at any angle.
inline std::vector<Block> halfGapBlocks(std::mt19937_64& random, double meanBound, double lowestR,
                                        double highestR) {
  std::vector<Block> blocks;
  for (int i = 0; i < 3000; ++i) {
    const double m = uniform(random, -meanBound, meanBound), r = uniform(random, lowestR, highestR);
    blocks.push_back(rotated(m + r, m - r, anyAngle(random)));
  }
  return blocks;
}

inline std::vector<ElementFamily> expElementFamilies() {
  return {
      {"the worked cases: [0 1e-20; 1e-20 0], [1 1e-9; 1e-9 1], ...",
       [](std::mt19937_64&) {
         return std::vector<Block>{symmetric(0, 1e-20, 0), symmetric(1, 1e-9, 1),
                                   symmetric(1, 1e-9, 1 + 1e-12), symmetric(300, 1e-5, 300.001)};
       }},
      {"ordinary: eigenvalues -10..10, any angle",
       [](std::mt19937_64& random) {
         std::vector<Block> blocks;
         for (int i = 0; i < 3000; ++i) {
           blocks.push_back(rotated(uniform(random, -10, 10), uniform(random, -10, 10), anyAngle(random)));
         }
         return blocks;
       }},
      {"tiny b = 2^-0..2^-1074, diagonals -708..709",
       [](std::mt19937_64& random) {
         std::vector<Block> blocks;
         for (int i = 0; i < 3000; ++i) {
           blocks.push_back(symmetric(uniform(random, -708, 709), signedPowerOfTwo(random, 0, 1074),
                                      uniform(random, -708, 709)));
         }
         return blocks;
       }},
      {"tiny b = 2^-0..2^-1074, equal or nearly equal diagonals -708..709 (2^-10..2^-53 apart)",
       [](std::mt19937_64& random) {
         std::vector<Block> blocks;
         for (int i = 0; i < 3000; ++i) {
           const double a = uniform(random, -708, 709);
           const double d = i % 3 == 0 ? a : a + a * signedPowerOfTwo(random, 10, 53);
           blocks.push_back(symmetric(a, signedPowerOfTwo(random, 0, 1074), d));
         }
         return blocks;
       }},
      {"nearly equal eigenvalues +-1e-300..709, gaps 2^-1..2^-60 of them",
       [](std::mt19937_64& random) {
         std::vector<Block> blocks;
         for (int i = 0; i < 3000; ++i) {
           const double magnitude = std::pow(10.0, uniform(random, -300, 2.85));
           const double l = std::fmin(magnitude, 709.7) * (i % 2 ? 1 : -1);
           const double gap = std::fabs(l) * std::ldexp(uniform(random, 1, 2), -1 - static_cast<int>(random() % 60));
           blocks.push_back(rotated(l, l - gap, anyAngle(random)));
         }
         return blocks;
       }},
      {"nearly equal eigenvalues at the ends: 700..709.78, -708.4..-745, gaps 2^-1..2^-50",
       [](std::mt19937_64& random) {
         std::vector<Block> blocks;
         for (int i = 0; i < 3000; ++i) {
           const double l = i % 2 ? uniform(random, 700, 709.78) : uniform(random, -745, -700);
           const double gap = std::ldexp(uniform(random, 1, 2), -1 - static_cast<int>(random() % 50));
           blocks.push_back(rotated(l, l - gap, anyAngle(random)));
         }
         return blocks;
       }},
      {"half-gap r at 1/16, where the off-diagonal's two forms meet: 1/16 - 2^-12..1/16 + 2^-6, mean -1..1",
       [](std::mt19937_64& random) { return halfGapBlocks(random, 1, 0.0625 - 0x1p-12, 0.0625 + 0x1p-6); }},
      {"half-gap r 1/16..1/2, mean -700..700: the difference of the exponentials cancels most",
       [](std::mt19937_64& random) { return halfGapBlocks(random, 700, 0.0625, 0.5); }},
      {"b 2^-1..2^-1000 of a - d, a - d 1e-10..1e3, mean -700..700",
       [](std::mt19937_64& random) {
         std::vector<Block> blocks;
         for (int i = 0; i < 3000; ++i) {
           const double m = uniform(random, -700, 700);
           const double half = std::pow(10.0, uniform(random, -10, 2.8)) * (i % 2 ? 1 : -1);
           const double b = std::fabs(half) * signedPowerOfTwo(random, 1, 1000);
           blocks.push_back(symmetric(m + half, b, m - half));
         }
         return blocks;
       }},
      {"a - d 2^-1..2^-1000 of b (or 0), b 1e-10..1e2.8, mean -700..700",
       [](std::mt19937_64& random) {
         std::vector<Block> blocks;
         for (int i = 0; i < 3000; ++i) {
           const double m = uniform(random, -700, 700);
           const double b = std::pow(10.0, uniform(random, -10, 2.8)) * (i % 2 ? 1 : -1);
           const double half = i % 5 == 0 ? 0.0 : std::fabs(b) * signedPowerOfTwo(random, 1, 1000);
           blocks.push_back(symmetric(m + half, b, m - half));
         }
         return blocks;
       }},
      {"at the overflow threshold: one eigenvalue 709.78 +- 0.5, the other -745..710",
       [](std::mt19937_64& random) {
         std::vector<Block> blocks;
         for (int i = 0; i < 3000; ++i) {
           blocks.push_back(rotated(709.78 + uniform(random, -0.5, 0.5), uniform(random, -745, 710),
                                    anyAngle(random)));
         }
         return blocks;
       }},
      {"at the underflow thresholds: eigenvalues -708.4 +- 0.5 and -745.1 +- 1, the other -750..10",
       [](std::mt19937_64& random) {
         std::vector<Block> blocks;
         for (int i = 0; i < 3000; ++i) {
           const double l = i % 2 ? -708.4 + uniform(random, -0.5, 0.5) : -745.1 + uniform(random, -1, 1);
           blocks.push_back(rotated(l, uniform(random, -750, 10), anyAngle(random)));
         }
         return blocks;
       }},
      {"past the range: eigenvalues -2000..2000, any angle",
       [](std::mt19937_64& random) {
         std::vector<Block> blocks;
         for (int i = 0; i < 3000; ++i) {
           blocks.push_back(rotated(uniform(random, -2000, 2000), uniform(random, -2000, 2000), anyAngle(random)));
         }
         return blocks;
       }},
  };
}

}  // namespace testing_support

#endif  // VELQUIN_TESTS_EXP_ELEMENT_FAMILIES_H
