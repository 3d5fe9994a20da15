// The stack driver where a batch holds a block its own symmetry test
// rejects: the one-block walk it hands that batch to has the last word. A
// batch the walk passes is the walk's results, and the stack goes on with
// the next batch and the tail; a batch the walk fails ends the stack there.
// Both tests are the same comparison, so no real stack can make them
// disagree: the driver runs here over the portable lanes, compiled as
// kernel/src/portable_path.cpp compiles them, with a walk of this test's
// own that passes every block.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "float_bits.h"
#include "kernel_internal.h"

#if VELQUIN_X86_64
#include <emmintrin.h>
#endif

namespace velquin {
namespace driver_under_test {
#include "portable_lanes.h"
#include "lane_elementary.h"
#include "lane_closed_form.h"
#include "lane_careful_form.h"
#include "lane_stack.h"
}  // namespace driver_under_test
}  // namespace velquin

namespace {

using testing_support::bitsOf;
using testing_support::fromBits;
using velquin::MatrixFunction;

constexpr uint64_t untouched = 0x7FF4DEADBEEF0001u;  // a signalling NaN's pattern, no result

// Passes every block: each as if M21 were M12, through the portable walk.
bool walkPassingEveryBlock(MatrixFunction function, const double* input, double* output,
                           uint64_t blockCount) {
  std::vector<double> symmetric(input, input + 4 * blockCount);
  for (uint64_t k = 0; k < blockCount; ++k) symmetric[4 * k + 1] = symmetric[4 * k + 2];
  return velquin::portable::oneBlockAtATime(function, symmetric.data(), output, blockCount);
}

// Fails at the first block the symmetry test rejects, as the kernel's walk does.
bool walkAsTheKernels(MatrixFunction function, const double* input, double* output,
                      uint64_t blockCount) {
  return velquin::portable::oneBlockAtATime(function, input, output, blockCount);
}

struct StackRun {
  bool passed;
  std::vector<double> output;
};

StackRun runStack(MatrixFunction function, const std::vector<double>& input,
             velquin::driver_under_test::OneBlockAtATime walk) {
  StackRun run{false, std::vector<double>(input.size(), fromBits(untouched))};
  using velquin::driver_under_test::runStack;
  const uint64_t blockCount = input.size() / 4;
  switch (function) {
#define VELQUIN_RUN_STACK_CASE(name)                                                       \
  case MatrixFunction::name:                                                               \
    run.passed =                                                                           \
        runStack<MatrixFunction::name>(input.data(), run.output.data(), blockCount, walk); \
    break;
    VELQUIN_MATRIX_FUNCTIONS(VELQUIN_RUN_STACK_CASE)
#undef VELQUIN_RUN_STACK_CASE
  }
  return run;
}

// Three full batches and a tail (the portable lanes' batch is 64 blocks),
// every block symmetric but `asymmetric`, whose M21 is off by 1e-6.
std::vector<double> stackWithAsymmetricBlock(uint64_t asymmetric) {
  const uint64_t blockCount = 3 * velquin::driver_under_test::batchBlocks + 5;
  std::vector<double> stack;
  for (uint64_t k = 0; k < blockCount; ++k) {
    const double b = 0.125 * static_cast<double>(k % 7) - 0.25;
    stack.insert(stack.end(), {2.0 + 0.01 * static_cast<double>(k), b, b, 1.5});
  }
  stack[4 * asymmetric + 1] += 1e-6;
  return stack;
}

struct Case {
  const char* where;
  uint64_t asymmetric;
};
const Case cases[] = {{"first batch", 10}, {"second batch", 64 + 63}, {"tail", 3 * 64 + 2}};

TEST(StackDriver, BatchTheWalkPassesContinuesTheStack) {
  for (MatrixFunction function : velquin::everyMatrixFunction) {
    for (const Case& c : cases) {
      std::vector<double> input = stackWithAsymmetricBlock(c.asymmetric);
      const StackRun run = runStack(function, input, walkPassingEveryBlock);
      input[4 * c.asymmetric + 1] = input[4 * c.asymmetric + 2];
      std::vector<double> expected(input.size());
      ASSERT_TRUE(walkAsTheKernels(function, input.data(), expected.data(), input.size() / 4));
      EXPECT_TRUE(run.passed) << c.where;
      for (size_t i = 0; i < input.size(); ++i) {
        ASSERT_EQ(bitsOf(run.output[i]), bitsOf(expected[i]))
            << c.where << ": block " << i / 4 << " element " << i % 4;
      }
    }
  }
}

TEST(StackDriver, BatchTheWalkFailsEndsTheStack) {
  for (MatrixFunction function : velquin::everyMatrixFunction) {
    for (const Case& c : cases) {
      const std::vector<double> input = stackWithAsymmetricBlock(c.asymmetric);
      const StackRun run = runStack(function, input, walkAsTheKernels);
      EXPECT_FALSE(run.passed) << c.where;
      for (size_t i = 4 * c.asymmetric; i < input.size(); ++i) {
        ASSERT_EQ(bitsOf(run.output[i]), untouched)
            << c.where << ": block " << i / 4 << " written";
      }
    }
  }
}

}  // namespace
