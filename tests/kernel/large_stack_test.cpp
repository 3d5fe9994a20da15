// A stack past 2^31 elements through the kernel's default entry of each
// function (symmetricMatrixLogStack, symmetricMatrixExpStack), without the
// 17 GB such a stack takes: the input's addresses map one small memory file
// of valid blocks over and over, read only, and the output's another, so
// the kernel writes the same few physical pages again and again. The last
// block fails the symmetry test; it and the blocks before it lie in pages
// of their own past the repeated ones, so the test sees that every block
// before it was written (the repeated file's blocks and the tail's), and
// that it and the rest of the tail's pages were not. The mappings sit
// between pages that may not be touched. Where the system refuses them
// (address space limits, a sanitizer's or an emulator's reservations), the
// test is skipped, saying so.
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "float_bits.h"
#include "matrix_functions.h"

namespace {

using testing_support::bitsOf;
using testing_support::MatrixFunction;

constexpr uint64_t blockBytes = 4 * sizeof(double);
// The repeated part: 2^29 blocks, 2^31 elements, 16 GiB of addresses, made
// of one memory file of 4 MiB (4096 mappings each for input and output,
// within the default limit of 65530 a process).
constexpr uint64_t fileBytes = uint64_t{1} << 22;
constexpr uint64_t repeatedBytes = uint64_t{1} << 34;
constexpr uint64_t repeatedBlocks = repeatedBytes / blockBytes;
// The tail: two pages of blocks of their own; the stack ends at its
// failing block, tailFailing blocks into them.
constexpr uint64_t tailBytes = 2 * 4096;
constexpr uint64_t tailFailing = 200;
constexpr uint64_t blockCount = repeatedBlocks + tailFailing + 1;
// What the output holds before the call: a NaN the kernel never writes.
constexpr uint64_t untouchedBits = 0x7FF4DEADBEEF0001u;

// An address range: a page that may not be touched, the repeated part, the
// tail, another such page.
struct LargeMapping {
  char* reserved = nullptr;
  uint64_t reservedBytes = 0;
  double* repeated = nullptr;  // repeatedBytes of the memory file, over and over
  double* tail = nullptr;      // tailBytes of its own, right after
};

void release(const LargeMapping& mapping) {
  if (mapping.reserved != nullptr) munmap(mapping.reserved, mapping.reservedBytes);
}

// Why it failed, or "" once `file` (fileBytes) is mapped over and over with
// `protection` and the tail, written by `fillTail`, is mapped after it.
std::string mapLarge(int file, int protection, LargeMapping& mapping,
                     const std::function<void(double*)>& fillTail) {
  const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  if (tailBytes % page != 0) return "a page larger than the tail";
  mapping.reservedBytes = page + repeatedBytes + tailBytes + page;
  void* reserved = mmap(nullptr, mapping.reservedBytes, PROT_NONE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (reserved == MAP_FAILED) {
    return "reserving " + std::to_string(mapping.reservedBytes) + " bytes of addresses: " +
           std::strerror(errno);
  }
  mapping.reserved = static_cast<char*>(reserved);
  char* repeated = mapping.reserved + page;
  // Populated as mapped: 8 million page table entries made in one go take
  // a fraction of the time 8 million faults would.
  for (uint64_t offset = 0; offset < repeatedBytes; offset += fileBytes) {
    if (mmap(repeated + offset, fileBytes, protection, MAP_SHARED | MAP_FIXED | MAP_POPULATE, file,
             0) == MAP_FAILED) {
      return "mapping the memory file at " + std::to_string(offset) + ": " + std::strerror(errno);
    }
  }
  char* tail = repeated + repeatedBytes;
  if (mmap(tail, tailBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
           0) == MAP_FAILED) {
    return std::string("mapping the tail: ") + std::strerror(errno);
  }
  mapping.repeated = reinterpret_cast<double*>(repeated);
  mapping.tail = reinterpret_cast<double*>(tail);
  fillTail(mapping.tail);
  if (mprotect(tail, tailBytes, protection) != 0) {
    return std::string("protecting the tail: ") + std::strerror(errno);
  }
  return "";
}

// A memory file of fileBytes, written by `fill` through a mapping of its own.
int memoryFile(const char* name, const std::function<void(double*)>& fill) {
  const int file = memfd_create(name, 0);
  if (file < 0) return -1;
  if (ftruncate(file, static_cast<off_t>(fileBytes)) != 0) {
    close(file);
    return -1;
  }
  void* view = mmap(nullptr, fileBytes, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
  if (view == MAP_FAILED) {
    close(file);
    return -1;
  }
  fill(static_cast<double*>(view));
  munmap(view, fileBytes);
  return file;
}

// Symmetric blocks of eigenvalues 0.5..4 at any angle, which both functions
// take in their plain form.
void fillWithBlocks(double* blocks, uint64_t count, std::mt19937_64& random) {
  std::uniform_real_distribution<double> value(0.5, 4.0), angle(-3.2, 3.2);
  for (uint64_t k = 0; k < count; ++k) {
    const double l1 = value(random), l2 = value(random), t = angle(random);
    const double c = std::cos(t), s = std::sin(t);
    double* block = blocks + 4 * k;
    block[0] = l1 * c * c + l2 * s * s;
    block[1] = block[2] = (l1 - l2) * c * s;
    block[3] = l1 * s * s + l2 * c * c;
  }
}

void fillUntouched(double* doubles, uint64_t count) {
  const double untouched = testing_support::fromBits(untouchedBits);
  for (uint64_t i = 0; i < count; ++i) doubles[i] = untouched;
}

// How many of `count` blocks of `output` differ from the one-block routine
// on `input`, in any bit; the first few named.
size_t differing(const MatrixFunction& function, const double* input, const double* output,
                 uint64_t count, const char* where) {
  size_t differ = 0;
  for (uint64_t k = 0; k < count; ++k) {
    double expected[4];
    function.block(input + 4 * k, expected);
    for (int i = 0; i < 4; ++i) {
      if (bitsOf(output[4 * k + i]) == bitsOf(expected[i])) continue;
      if (++differ <= 3) {
        ADD_FAILURE() << where << " block " << k << " element " << i << ": " << std::hexfloat
                      << output[4 * k + i] << ", the one-block routine's " << expected[i];
      }
    }
  }
  return differ;
}

class LargeStack : public testing::TestWithParam<const MatrixFunction*> {};

TEST_P(LargeStack, PastTwoToThe31ElementsThroughTheEntryPoint) {
  const MatrixFunction& function = *GetParam();
  const uint64_t fileBlocks = fileBytes / blockBytes, tailBlocks = tailBytes / blockBytes;
  std::mt19937_64 random(29);
  std::vector<double> tailInput(4 * tailBlocks);
  fillWithBlocks(tailInput.data(), tailBlocks, random);
  tailInput[4 * tailFailing + 1] += 1.0;  // M21 apart from M12: not symmetric

  const int inputFile = memoryFile("velquin-large-stack-input", [&](double* blocks) {
    fillWithBlocks(blocks, fileBlocks, random);
  });
  const int outputFile =
      inputFile < 0 ? -1 : memoryFile("velquin-large-stack-output", [](double* doubles) {
        fillUntouched(doubles, fileBytes / sizeof(double));
      });
  if (outputFile < 0) {
    const std::string why = std::strerror(errno);
    if (inputFile >= 0) close(inputFile);
    GTEST_SKIP() << "LargeStack: no memory file (memfd_create): " << why << "; not run";
  }
  LargeMapping input, output;
  std::string refused = mapLarge(inputFile, PROT_READ, input, [&](double* tail) {
    std::memcpy(tail, tailInput.data(), tailBytes);
  });
  if (refused.empty()) {
    refused = mapLarge(outputFile, PROT_READ | PROT_WRITE, output, [](double* tail) {
      fillUntouched(tail, tailBytes / sizeof(double));
    });
  }
  close(inputFile);
  close(outputFile);
  if (!refused.empty()) {
    release(input);
    release(output);
    GTEST_SKIP() << "LargeStack: the system refused the mappings (" << refused << "); not run";
  }

  EXPECT_FALSE(function.stack(input.repeated, output.repeated, blockCount))
      << "the last block is not symmetric";
  // The repeated output's pages hold what every repetition wrote.
  EXPECT_EQ(differing(function, input.repeated, output.repeated, fileBlocks, "repeated part"), 0u);
  EXPECT_EQ(differing(function, tailInput.data(), output.tail, tailFailing, "tail"), 0u);
  size_t touched = 0;
  for (uint64_t i = 4 * tailFailing; i < tailBytes / sizeof(double); ++i) {
    touched += bitsOf(output.tail[i]) != untouchedBits;
  }
  EXPECT_EQ(touched, 0u) << "doubles written at or after the failing block, block "
                         << repeatedBlocks + tailFailing;
  release(input);
  release(output);
}

std::vector<const MatrixFunction*> everyFunction() {
  std::vector<const MatrixFunction*> all;
  for (int f = 0; f < testing_support::matrixFunctionCount; ++f) {
    all.push_back(&testing_support::matrixFunctions()[f]);
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(, LargeStack, testing::ValuesIn(everyFunction()),
                         [](const testing::TestParamInfo<const MatrixFunction*>& info) {
                           return std::string(info.param->name);
                         });

}  // namespace
