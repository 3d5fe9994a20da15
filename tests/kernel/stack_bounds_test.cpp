// No path touches memory outside the stacks it is given: the input and the
// output each end right before a page that may not be read or written, at
// every tail length, so any access past the end, even a masked one that an
// emulator carries out, ends the test with a fault. Run natively and under
// qemu-x86_64 as a CPU whose vector instructions it emulates.
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "stack_runners.h"

namespace {

// `count` doubles that end where an inaccessible page begins.
struct GuardedDoubles {
  void* mapping;
  size_t mappedBytes;
  double* data;
};

GuardedDoubles guardedDoubles(size_t count) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t dataPages = (count * sizeof(double) + page - 1) / page + 1;
  const size_t bytes = (dataPages + 1) * page;
  void* mapping = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return {nullptr, 0, nullptr};
  char* guard = static_cast<char*>(mapping) + dataPages * page;
  if (mprotect(guard, page, PROT_NONE) != 0) return {nullptr, 0, nullptr};
  return {mapping, bytes, reinterpret_cast<double*>(guard) - count};
}

void release(const GuardedDoubles& doubles) { munmap(doubles.mapping, doubles.mappedBytes); }

class StackBounds : public testing::TestWithParam<testing_support::StackRunner> {};

TEST_P(StackBounds, NoAccessPastTheInputOrTheOutput) {
  const testing_support::StackRunner& runner = GetParam();
  if (!testing_support::runnable(runner)) {
    GTEST_SKIP() << testing_support::notRunLine(*runner.path);
  }
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> value(0.5, 4.0);
  std::vector<uint64_t> counts;
  for (uint64_t count = 1; count <= 40; ++count) counts.push_back(count);
  counts.insert(counts.end(), {63, 64, 65, 127, 129, 1023, 1024, 1025, 1041});
  for (uint64_t count : counts) {
    for (const bool lastFails : {false, true}) {
      const GuardedDoubles input = guardedDoubles(4 * count);
      const GuardedDoubles output = guardedDoubles(4 * count);
      ASSERT_NE(input.data, nullptr);
      ASSERT_NE(output.data, nullptr);
      for (uint64_t k = 0; k < count; ++k) {
        const double b = value(random) - 2.25;
        const double block[4] = {value(random) + 2, b, b, value(random) + 2};
        std::memcpy(&input.data[4 * k], block, sizeof block);
      }
      if (lastFails) input.data[4 * count - 2] += 1e-6;
      const bool passed = testing_support::runStack(runner, input.data, output.data, count);
      EXPECT_EQ(passed, !lastFails) << "count " << count;
      // The last block is the one next to the guard: written unless it failed.
      EXPECT_EQ(output.data[4 * count - 1] != 0.0, !lastFails) << "count " << count;
      release(input);
      release(output);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, StackBounds, testing::ValuesIn(testing_support::everyStackRunner()),
                         [](const testing::TestParamInfo<testing_support::StackRunner>& info) {
                           return info.param.name;
                         });

}  // namespace
