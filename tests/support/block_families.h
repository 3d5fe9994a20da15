// What the accuracy tests make their families of blocks with, and how they
// run a family: through every path this machine runs, the entry point that
// picks one (the whole family as one stack) and the one-block routine, of
// one matrix function.
#ifndef VELQUIN_TESTS_BLOCK_FAMILIES_H
#define VELQUIN_TESTS_BLOCK_FAMILIES_H

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "matrix_functions.h"
#include "stack_runners.h"

namespace testing_support {

using Block = std::array<double, 4>;  // M11, M21, M12, M22

inline Block symmetric(double a, double b, double d) { return {a, b, b, d}; }

// The block with eigenvalues l1, l2 and eigenvector angle t, rounded to
// doubles (then its own eigenvalues are what the classification finds).
inline Block rotated(long double l1, long double l2, long double t) {
  const long double c = std::cos(t), s = std::sin(t);
  return symmetric(static_cast<double>(l1 * c * c + l2 * s * s),
                   static_cast<double>((l1 - l2) * c * s),
                   static_cast<double>(l1 * s * s + l2 * c * c));
}

inline double uniform(std::mt19937_64& random, double low, double high) {
  return std::uniform_real_distribution<double>(low, high)(random);
}

inline std::vector<double> stackOf(const std::vector<Block>& blocks) {
  std::vector<double> stack;
  for (const Block& block : blocks) stack.insert(stack.end(), block.begin(), block.end());
  return stack;
}

// Each block's result of `function` by every path this machine runs and by
// the entry point, and last by the one-block routine, each with its name;
// a path it cannot run is named on the output.
struct NamedResult {
  std::string name;
  std::vector<double> values;
};

inline std::vector<NamedResult> namedResultsOf(const MatrixFunction& function,
                                               const std::vector<Block>& blocks) {
  const std::vector<double> stack = stackOf(blocks);
  std::vector<NamedResult> results;
  for (const StackRunner& runner : everyStackRunner()) {
    if (runner.function != &function) continue;
    if (!runnable(runner)) {
      std::printf("%s\n", notRunLine(*runner.path).c_str());
      continue;
    }
    std::vector<double> out(stack.size(), 0.0);
    EXPECT_TRUE(runStack(runner, stack.data(), out.data(), blocks.size())) << runner.name;
    results.push_back({runner.name, out});
  }
  std::vector<double> alone(stack.size(), 0.0);
  for (size_t k = 0; k < blocks.size(); ++k) function.block(&stack[4 * k], &alone[4 * k]);
  results.push_back({"one_block", alone});
  return results;
}

inline std::vector<std::vector<double>> resultsOf(const MatrixFunction& function,
                                                  const std::vector<Block>& blocks) {
  std::vector<std::vector<double>> results;
  for (NamedResult& result : namedResultsOf(function, blocks)) results.push_back(std::move(result.values));
  return results;
}

}  // namespace testing_support

#endif  // VELQUIN_TESTS_BLOCK_FAMILIES_H
