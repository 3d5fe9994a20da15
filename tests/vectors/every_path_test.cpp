// The shared test vectors through every kernel path this build holds, not
// only the one the dispatcher picks, and through the dispatching entry
// point, for each function of the blocks: each run's results are the
// committed expected results line for line, bit for bit. A path this CPU
// cannot run is reported as skipped, by name. VELQUIN_VECTORS_DIR is
// tests/vectors as this program opens it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stack_runners.h"
#include "vector_results.h"

namespace {

using testing_support::StackRunner;

class SharedVectors : public testing::TestWithParam<StackRunner> {};

TEST_P(SharedVectors, GiveTheCommittedResults) {
  const StackRunner& runner = GetParam();
  if (!runnable(runner)) {
    GTEST_SKIP() << testing_support::notRunLine(*runner.path);
  }
  const std::string folder = VELQUIN_VECTORS_DIR;
  const std::string blocksFile = folder + "/" + runner.function->blocksFile;
  const std::string expectedFile = folder + "/" + runner.function->expectedFile;
  std::vector<double> blocks;
  ASSERT_TRUE(vector_results::readBlocks(blocksFile.c_str(), blocks)) << "cannot read " << blocksFile;
  std::vector<std::string> expected;
  ASSERT_TRUE(vector_results::readLines(expectedFile.c_str(), expected))
      << "cannot read " << expectedFile;

  std::string error;
  const std::vector<std::string> lines = vector_results::resultLines(
      [&runner](const double* input, double* output, uint64_t blockCount) {
        return runStack(runner, input, output, blockCount);
      },
      blocks, error);
  ASSERT_TRUE(error.empty()) << runner.name << ": " << error;
  ASSERT_EQ(lines.size(), expected.size()) << blocksFile << " against " << expectedFile;
  int differing = 0;
  for (size_t k = 0; k < lines.size(); ++k) {
    if (lines[k] == expected[k]) continue;
    if (++differing <= 5) {
      ADD_FAILURE() << runner.name << ", block " << k << " of " << blocksFile
                    << "\n  expected " << expected[k] << "\n  actual   " << lines[k];
    }
  }
  EXPECT_EQ(differing, 0) << "blocks differing from " << expectedFile;
}

// Named by the MEX function, as every harness of a module names its tests
// (velquin_avx2, velquinexp_dispatch), so that ctest -R velquinexp finds them.
INSTANTIATE_TEST_SUITE_P(, SharedVectors, testing::ValuesIn(testing_support::everyStackRunner()),
                         [](const testing::TestParamInfo<StackRunner>& info) {
                           return std::string(info.param.function->name) + "_" +
                                  (info.param.path != nullptr ? info.param.path->name : "dispatch");
                         });

}  // namespace
