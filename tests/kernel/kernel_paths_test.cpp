// Every instruction-set path, and the dispatching entry point, of each
// matrix function (the logarithm and the exponential) against that
// function's one-block routine bit for bit: on random and adversarial
// stacks of every length around the vector widths, and at the symmetry
// test's stop, with the failing block at every position of a group, a
// batch and the tail. A path this CPU cannot run is reported as skipped.
// And the choice of path, from tables of sizes, records and features and
// of what CPUID and XGETBV may report, and this build's record against
// CPUID.
#include "velquin/kernel_paths.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "float_bits.h"
#include "stack_runners.h"
#include "velquin/symmetric_matrix_log.h"

namespace {

using testing_support::bitsOf;
using testing_support::fromBits;
using testing_support::StackRunner;
using velquin::KernelPath;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double tolerance = velquin::symmetryTolerance;
// Blocks a path did not write keep this (a signalling NaN's pattern, which
// no result is).
constexpr uint64_t untouched = 0x7FF4DEADBEEF0001u;

struct StackRun {
  bool passed;
  std::vector<double> output;
};

StackRun runOn(const StackRunner& runner, const std::vector<double>& input) {
  StackRun run{false, std::vector<double>(input.size(), fromBits(untouched))};
  run.passed = runStack(runner, input.data(), run.output.data(), input.size() / 4);
  return run;
}

// What the contract gives: blocks before the first failing one hold the
// one-block routine's results, it and every later block are untouched.
StackRun expectedRun(const testing_support::MatrixFunction& function,
                     const std::vector<double>& input) {
  StackRun run{true, std::vector<double>(input.size(), fromBits(untouched))};
  for (size_t k = 0; k < input.size() / 4; ++k) {
    const double* block = &input[4 * k];
    if (std::fabs(block[2] - block[1]) > velquin::symmetryTolerance) {
      run.passed = false;
      break;
    }
    function.block(block, &run.output[4 * k]);
  }
  return run;
}

class KernelPaths : public testing::TestWithParam<StackRunner> {
 protected:
  void SetUp() override {
    if (!runnable(GetParam())) {
      GTEST_SKIP() << GetParam().name << ": not supported by this CPU and OS, not run";
    }
  }

  void expectAsContract(const std::vector<double>& input, const std::string& what) {
    const StackRun expected = expectedRun(*GetParam().function, input);
    const StackRun run = runOn(GetParam(), input);
    EXPECT_EQ(run.passed, expected.passed) << what;
    for (size_t i = 0; i < input.size(); ++i) {
      if (bitsOf(run.output[i]) != bitsOf(expected.output[i])) {
        ADD_FAILURE() << what << ": block " << i / 4 << " element " << i % 4 << " of "
                      << input.size() / 4 << " is " << std::hexfloat << run.output[i]
                      << ", expected " << expected.output[i];
        return;
      }
    }
  }
};

void pushBlock(std::vector<double>& stack, double a, double m21, double m12, double d) {
  stack.insert(stack.end(), {a, m21, m12, d});
}

// Positive definite blocks over many decades.
std::vector<double> randomStack(uint64_t count, std::mt19937_64& random) {
  std::uniform_real_distribution<double> logEigen(-30.0, 30.0), angle(-3.2, 3.2);
  std::vector<double> stack;
  for (uint64_t k = 0; k < count; ++k) {
    const double l1 = std::exp(logEigen(random)), l2 = std::exp(logEigen(random));
    const double t = angle(random), c = std::cos(t), s = std::sin(t);
    const double b = (l1 - l2) * c * s;
    pushBlock(stack, l1 * c * c + l2 * s * s, b, b, l1 * s * s + l2 * c * c);
  }
  return stack;
}

// Blocks that all pass the symmetry test but hit every special case: signed
// zeros, subnormals, huge values, infinities, NaN, multiples of the
// identity, zero and negative eigenvalues, equal diagonals, off-diagonals
// differing by up to the tolerance or by NaN.
std::vector<double> adversarialStack(uint64_t count, std::mt19937_64& random) {
  const double specials[] = {0.0, -0.0, 1.0, -1.0, 2.0, 0.5, 3.0, 0x1p-1074, -0x1p-1074,
                             0x1p-1022, 1e-300, 1e-160, 1e154, 1e160, 1e300,
                             1.7976931348623157e308, -1e300, inf, -inf, nan, tolerance};
  auto pick = [&] { return specials[random() % (sizeof specials / sizeof specials[0])]; };
  std::vector<double> stack;
  for (uint64_t k = 0; k < count; ++k) {
    const double a = pick(), d = pick();
    double b = pick();
    switch (random() % 8) {
      case 0: pushBlock(stack, a, 0.0, 0.0, a); break;                    // a * I
      case 1: pushBlock(stack, a, b, b, a); break;                        // equal diagonal
      case 2: pushBlock(stack, 1.0, 2.0, 2.0, 4.0); break;                // zero eigenvalue
      case 3: pushBlock(stack, 1.0, 2.0, 2.0, 1.0); break;                // negative one
      case 4: pushBlock(stack, a, 0.0, tolerance, d); break;              // at the tolerance
      case 5: pushBlock(stack, 3.0, 1.0, 1.0 + 5e-10, 2.0); break;        // within tolerance
      case 6: pushBlock(stack, a, nan, b, d); break;                      // NaN M21 passes
      default: pushBlock(stack, a, b, b, d); break;
    }
  }
  return stack;
}

// Blocks the closed form does not serve: eigenvalue ratios up to 2^1000
// at every angle and scale from subnormal to past the largest double
// (rounded to doubles, many become singular or indefinite), scaled
// well-conditioned blocks, determinants within a few units of zero, and
// diagonals with one entry subnormal.
std::vector<double> extremeStack(uint64_t count, std::mt19937_64& random) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<double> stack;
  for (uint64_t k = 0; k < count; ++k) {
    const double top = std::ldexp(1.0 + unit(random), static_cast<int>(random() % 2098) - 1074);
    const double t = 6.4 * unit(random) - 3.2, c = std::cos(t), s = std::sin(t);
    switch (random() % 4) {
      case 0: {
        const double l1 = top, l2 = top * std::ldexp(1.0, -static_cast<int>(random() % 1000));
        const double b = (l1 - l2) * c * s;
        pushBlock(stack, l1 * c * c + l2 * s * s, b, b, l1 * s * s + l2 * c * c);
        break;
      }
      case 1: {
        const double l1 = 1 + 9 * unit(random), l2 = 1 + 9 * unit(random);
        const double b = (l1 - l2) * c * s * top;
        pushBlock(stack, (l1 * c * c + l2 * s * s) * top, b, b, (l1 * s * s + l2 * c * c) * top);
        break;
      }
      case 2: {  // [x y; y y^2/x + e], e a few units either side of 0
        const double x = top, y = top * unit(random);
        const double e = std::ldexp(static_cast<double>(random() % 7) - 3.0, -52) * top;
        pushBlock(stack, x, y, y, (y / x) * y + e);
        break;
      }
      default:
        pushBlock(stack, top, 0.0, 0.0, std::ldexp(unit(random), -1022 - static_cast<int>(random() % 52)));
        break;
    }
  }
  return stack;
}

// Blocks of every kind the exponential tells apart: eigenvalues across
// -800..800, past either end of its normal range or both, near-equal ones
// there, and entries past 2^510, whose squares overflow in the formula.
std::vector<double> exponentStack(uint64_t count, std::mt19937_64& random) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<double> stack;
  for (uint64_t k = 0; k < count; ++k) {
    double l1 = 1600 * unit(random) - 800, l2 = 1600 * unit(random) - 800;
    if (random() % 4 == 0) l2 = l1 + std::ldexp(unit(random), -static_cast<int>(random() % 60));
    if (random() % 8 == 0) l1 = std::ldexp(l1, 500 + static_cast<int>(random() % 520));
    const double t = 6.4 * unit(random) - 3.2, c = std::cos(t), s = std::sin(t);
    const double b = random() % 5 == 0 ? 0.0 : (l1 - l2) * c * s;
    pushBlock(stack, l1 * c * c + l2 * s * s, b, b, l1 * s * s + l2 * c * c);
  }
  return stack;
}

TEST_P(KernelPaths, StacksOfEveryLengthAroundTheWidthsGiveTheOneBlockBits) {
  struct Family {
    const char* name;
    std::vector<double> (*make)(uint64_t, std::mt19937_64&);
    uint64_t seed;
  };
  for (const Family& family : {Family{"random", randomStack, 5},
                               Family{"adversarial", adversarialStack, 6},
                               Family{"extreme", extremeStack, 10},
                               Family{"exponents", exponentStack, 11}}) {
    std::mt19937_64 random(family.seed);
    for (uint64_t count = 0; count <= 70; ++count) {
      expectAsContract(family.make(count, random), family.name);
    }
    expectAsContract(family.make(100003, random), std::string("long ") + family.name);
  }
}

// One special-case block inside an otherwise ordinary group: the fast path
// for ordinary groups must not differ from the full one, nor a block's
// kind from what its neighbours are (for the logarithm a moderate block,
// ratio 1e5; careful ones: ratio 1e18, beyond the largest double,
// subnormal, scaled; for the exponential eigenvalues past 709 or below
// -708, by a little or far, with a zero or a tiny angle).
TEST_P(KernelPaths, OneSpecialBlockInAnOrdinaryGroupGivesTheOneBlockBits) {
  std::mt19937_64 random(7);
  const std::array<std::array<double, 4>, 16> specials = {{{0, 0, 0, 0},
                                                           {1, 2, 2, 1},
                                                           {0x1p-1074, 0, 0, 0x1p-1074},
                                                           {inf, 0, 0, 1},
                                                           {nan, 0, 0, 1},
                                                           {1e300, 1e300, 1e300, 1e300},
                                                           {1e3, 1, 1, 1e-2},
                                                           {1e9, 1, 1, 1e-9},
                                                           {1.7e308, 1e308, 1e308, 1.7e308},
                                                           {3e-310, 1e-310, 1e-310, 2e-310},
                                                           {2e154, 1e154, 1e154, 2e154},
                                                           {709.5, 0, 0, 709.5},
                                                           {1000, 0, 0, 1},
                                                           {1000, 1e-200, 1e-200, 1},
                                                           {-800, 1, 1, 0},
                                                           {700, 5, 5, -708.5}}};
  for (const auto& special : specials) {
    for (uint64_t position = 0; position < 35; ++position) {
      std::vector<double> stack = randomStack(35, random);
      for (int i = 0; i < 4; ++i) stack[4 * position + i] = special[i];
      expectAsContract(stack, "one special block");
    }
  }
}

// The symmetry test stops the stack at its first failing block: blocks
// before it hold the one-block results, it and every later block are
// untouched, wherever it falls in a group, in a batch of groups (64
// blocks), in a later batch or in the tail. Every third block is nearly
// isotropic, one whose off-diagonal the logarithm makes on its own once
// enough such blocks are gathered: those gathered before the failing
// block hold their own elements too.
TEST_P(KernelPaths, StopsAtFirstFailingBlockAtEveryPosition) {
  std::mt19937_64 random(8);
  const double justAbove = std::nextafter(tolerance, inf);
  const double failures[][2] = {{0, justAbove}, {0, -justAbove}, {1, 1 + 2 * tolerance}, {0, inf},
                                {-inf, inf}};
  std::vector<uint64_t> counts;
  for (uint64_t count = 1; count <= 40; ++count) counts.push_back(count);
  counts.insert(counts.end(), {63, 64, 65, 129, 203});
  int kind = 0;
  for (uint64_t count : counts) {
    std::vector<double> input = randomStack(count, random);
    for (uint64_t k = 0; k < count; k += 3) {
      const double f = 1e-20 * static_cast<double>(k + 1);
      input[4 * k] = input[4 * k + 3] = 2.0;
      input[4 * k + 1] = input[4 * k + 2] = f;
    }
    for (uint64_t failing = 0; failing <= count; ++failing) {
      std::vector<double> stack = input;
      if (failing < count) {
        const double* failure = failures[kind++ % 5];
        stack[4 * failing + 1] = failure[0];
        stack[4 * failing + 2] = failure[1];
      }
      // A later failure must not matter, nor must the edge that passes.
      if (failing + 3 < count) stack[4 * (failing + 3) + 1] += 1.0;
      if (failing + 1 < count) {
        stack[4 * (failing + 1) + 1] = 0.0;
        stack[4 * (failing + 1) + 2] = tolerance;
      }
      ASSERT_EQ(expectedRun(*GetParam().function, stack).passed, failing == count);
      expectAsContract(stack, "count " + std::to_string(count) + " failing " +
                                  std::to_string(failing));
      if (HasFailure()) return;
    }
  }
}

// NaN results carry one bit pattern, whatever operation made them NaN.
TEST_P(KernelPaths, EveryNaNResultIsTheQuietNaN) {
  const std::vector<double> stack = {0, 0, 0, 0,     1, 2, 2, 1,     nan, 0, 0, 1,
                                     1, nan, nan, 1, inf, 0, 0, -inf, -1, 0, 0, -1};
  const StackRun run = runOn(GetParam(), stack);
  ASSERT_TRUE(run.passed);
  for (double v : run.output) {
    EXPECT_TRUE(!std::isnan(v) || bitsOf(v) == 0x7FF8000000000000u) << std::hexfloat << v;
  }
  EXPECT_EQ(bitsOf(run.output[8]), 0x7FF8000000000000u);  // a NaN entry
  if (GetParam().function->function == velquin::MatrixFunction::Log) {
    EXPECT_EQ(bitsOf(run.output[0]), 0x7FF8000000000000u);  // the zero matrix
  }
}

INSTANTIATE_TEST_SUITE_P(, KernelPaths, testing::ValuesIn(testing_support::everyStackRunner()),
                         [](const testing::TestParamInfo<StackRunner>& info) {
                           return info.param.name;
                         });

// The choice, from the stack's size, the record the build reads the CPU's
// features from, and what that record gives: the widest path the features
// allow whose smallest stack the stack reaches. Below the size from which
// a record is read, what it would give must not matter.
TEST(KernelPathChoice, FollowsSizeRecordAndFeatures) {
  using velquin::FeatureRecord;
  const uint32_t avx2 = velquin::cpuFeatureAvx2, avx512f = velquin::cpuFeatureAvx512f;
  const uint32_t both = avx2 | avx512f;
  const uint64_t large = 1 << 20;
  struct Case {
    const char* what;
    uint64_t blocks;
    FeatureRecord record;
    uint32_t features;
    const char* expected;
  };
#if defined(__x86_64__) || defined(_M_X64)
  const uint64_t macOsAsks = velquin::smallestAskingStack(FeatureRecord::MacOs);
  const uint64_t cpuidAsks = velquin::smallestAskingStack(FeatureRecord::Cpuid);
  const Case cases[] = {
      {"one block", 1, FeatureRecord::CompilerRuntime, both, "portable"},
      {"two blocks", 2, FeatureRecord::CompilerRuntime, both, "portable"},
      {"three blocks", 3, FeatureRecord::CompilerRuntime, both, "sse2"},
      {"four blocks: one group of SSE2's", 4, FeatureRecord::CompilerRuntime, both, "sse2"},
      {"five blocks: more than one", 5, FeatureRecord::CompilerRuntime, both, "avx2"},
      {"eight blocks: one group of AVX2's", 8, FeatureRecord::CompilerRuntime, both, "avx2"},
      {"nine blocks: more than one", 9, FeatureRecord::CompilerRuntime, both, "avx512f"},
      {"AVX2 alone", large, FeatureRecord::CompilerRuntime, avx2, "avx2"},
      {"AVX-512F without AVX2 (its code uses AVX2 too)", 16, FeatureRecord::CompilerRuntime,
       avx512f, "sse2"},
      {"neither", large, FeatureRecord::CompilerRuntime, 0, "sse2"},
      {"macOS: the baseline below the system calls' worth", macOsAsks - 1, FeatureRecord::MacOs,
       both, "sse2"},
      {"macOS: its record from there on", macOsAsks, FeatureRecord::MacOs, both, "avx512f"},
      {"macOS: AVX2 alone", macOsAsks, FeatureRecord::MacOs, avx2, "avx2"},
      {"CPUID: the baseline below the traps' worth", cpuidAsks - 1, FeatureRecord::Cpuid, both,
       "sse2"},
      {"CPUID from there on", cpuidAsks, FeatureRecord::Cpuid, both, "avx512f"},
      {"no record: one block", 1, FeatureRecord::None, both, "portable"},
      {"no record: the baseline", large, FeatureRecord::None, both, "sse2"},
  };
#elif defined(__aarch64__) || defined(_M_ARM64)
  // NEON is the AArch64 baseline: there is no record to read.
  const Case cases[] = {{"one block", 1, FeatureRecord::None, both, "portable"},
                        {"two blocks", 2, FeatureRecord::None, both, "portable"},
                        {"three blocks", 3, FeatureRecord::None, both, "neon"},
                        {"large", large, FeatureRecord::None, both, "neon"}};
#else
  const Case cases[] = {{"one block", 1, FeatureRecord::None, both, "portable"},
                        {"large", large, FeatureRecord::None, both, "portable"}};
#endif
  for (const Case& c : cases) {
    const KernelPath& chosen = velquin::chooseKernelPath(c.blocks, c.record, c.features);
    EXPECT_STREQ(chosen.name, c.expected) << c.what;
    if (c.blocks < velquin::smallestAskingStack(c.record)) {
      EXPECT_EQ(&velquin::chooseKernelPath(c.blocks, c.record, 0), &chosen) << c.what;
    }
  }
  // The compiler runtime's record is read for every stack: it costs a load.
  EXPECT_EQ(velquin::smallestAskingStack(FeatureRecord::CompilerRuntime), 0u);
}

// What CPUID and XGETBV may report, and the features that leaves usable:
// leaf 1 ECX bits 27 (OSXSAVE) and 28 (AVX), leaf 7 EBX bits 5 (AVX2) and
// 16 (AVX-512F), XCR0 bits 1-2 (XMM, YMM) and 5-7 (opmask, the upper
// halves of ZMM0-15, ZMM16-31), each of the last three needed.
TEST(KernelPathChoice, CpuidReportGivesTheFeaturesTheOsSaves) {
  const uint32_t osxsaveAvx = (1u << 27) | (1u << 28), avx2 = 1u << 5, avx512f = 1u << 16;
  const uint32_t both = velquin::cpuFeatureAvx2 | velquin::cpuFeatureAvx512f;
  struct Case {
    const char* what;
    velquin::CpuReport report;
    uint32_t expected;
  };
  const Case cases[] = {
      {"AVX-512F and its states", {osxsaveAvx, 1u << 26, avx2 | avx512f, 0xE7}, both},
      {"AVX-512F, none of its states saved", {osxsaveAvx, 1u << 26, avx2 | avx512f, 0x7},
       velquin::cpuFeatureAvx2},
      {"AVX-512F without the opmask state (bit 5)", {osxsaveAvx, 0, avx2 | avx512f, 0xC7},
       velquin::cpuFeatureAvx2},
      {"AVX-512F without ZMM0-15's upper halves (bit 6)", {osxsaveAvx, 0, avx2 | avx512f, 0xA7},
       velquin::cpuFeatureAvx2},
      {"AVX-512F without ZMM16-31 (bit 7)", {osxsaveAvx, 0, avx2 | avx512f, 0x67},
       velquin::cpuFeatureAvx2},
      {"AVX-512F without AVX2", {osxsaveAvx, 0, avx512f, 0xE7}, velquin::cpuFeatureAvx512f},
      {"AVX2, the YMM state saved", {osxsaveAvx, 0, avx2, 0x7}, velquin::cpuFeatureAvx2},
      {"AVX2 without the YMM state", {osxsaveAvx, 0, avx2 | avx512f, 0x3}, 0},
      {"AVX2 reported but no AVX", {1u << 27, 0, avx2 | avx512f, 0xE7}, 0},
      {"no OSXSAVE", {1u << 28, 0, avx2 | avx512f, 0xE7}, 0},
      {"a CPU without AVX", {0, 1u << 26, 0, 0}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(velquin::usableCpuFeatures(c.report), c.expected) << c.what;
}

#if defined(__x86_64__) || defined(_M_X64)
// The record this build reads (libgcc's, filled when the program loaded)
// must give what CPUID and XGETBV say, read here: natively, under Wine,
// and under qemu's CPU models.
TEST(KernelPathChoice, RecordAgreesWithCpuid) {
  if (velquin::buildFeatureRecord() == velquin::FeatureRecord::Cpuid) {
    GTEST_SKIP() << "this build reads CPUID itself: no record to compare with it";
  }
  const uint32_t cpuid = velquin::usableCpuFeatures(velquin::readCpuReport());
  for (const KernelPath* path : velquin::allKernelPaths()) {
    const bool cpuidSays = (path->requiredFeatures & ~cpuid) == 0;
    EXPECT_EQ(velquin::kernelPathSupported(*path), cpuidSays) << path->name;
    std::printf("%s: %s\n", path->name, cpuidSays ? "supported" : "not supported");
  }
}
#endif

}  // namespace
