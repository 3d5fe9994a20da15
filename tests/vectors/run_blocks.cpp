// Runs the shared test vectors through one of the kernel's stack
// operations and writes the results, one line a block: "fail" where the
// block fails the symmetry test, otherwise Y11 Y21 Y12 Y22 as hex bit
// patterns. Every build, compiler, platform and kernel path must write the
// committed expected results exactly, NaN bits included (every NaN result
// is the one quiet NaN): expected_results.txt for velquin's logarithm of
// blocks.txt, exp_expected_results.txt for velquinexp's exponential of
// exp_blocks.txt.
//
// Each block is run alone, and every passing block again in one long stack
// (which takes the vector paths); the two must agree bit for bit.
//
// Usage: run_blocks FUNCTION BLOCKS_IN RESULTS_OUT   (FUNCTION: velquin, velquinexp)
#include <inttypes.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "velquin/symmetric_matrix_exp.h"
#include "velquin/symmetric_matrix_log.h"

namespace {

uint64_t bitsOf(double x) {
  uint64_t bits;
  memcpy(&bits, &x, sizeof bits);
  return bits;
}

double fromBits(uint64_t bits) {
  double x;
  memcpy(&x, &bits, sizeof x);
  return x;
}

using StackOperation = bool (*)(const double* input, double* output, uint64_t blockCount);

StackOperation stackOf(const char* function) {
  if (strcmp(function, "velquin") == 0) return velquin::symmetricMatrixLogStack;
  if (strcmp(function, "velquinexp") == 0) return velquin::symmetricMatrixExpStack;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  const StackOperation stack = argc == 4 ? stackOf(argv[1]) : nullptr;
  if (stack == nullptr) {
    fprintf(stderr, "usage: %s velquin|velquinexp BLOCKS_IN RESULTS_OUT\n", argv[0]);
    return 2;
  }
  FILE* in = fopen(argv[2], "r");
  if (in == nullptr) {
    fprintf(stderr, "cannot read %s\n", argv[2]);
    return 2;
  }
  std::vector<double> blocks;
  uint64_t word[4];
  while (fscanf(in, "%" SCNx64 " %" SCNx64 " %" SCNx64 " %" SCNx64, &word[0], &word[1],
                &word[2], &word[3]) == 4) {
    for (uint64_t w : word) blocks.push_back(fromBits(w));
  }
  fclose(in);
  const size_t count = blocks.size() / 4;

  std::vector<bool> passes(count);
  std::vector<double> alone(4 * count, 0.0), passing;
  for (size_t k = 0; k < count; ++k) {
    passes[k] = stack(&blocks[4 * k], &alone[4 * k], 1);
    if (passes[k]) passing.insert(passing.end(), &blocks[4 * k], &blocks[4 * k + 4]);
  }
  std::vector<double> together(passing.size(), 0.0);
  if (!stack(passing.data(), together.data(), passing.size() / 4)) {
    fprintf(stderr, "the stack of passing blocks failed the symmetry test\n");
    return 1;
  }

  FILE* out = fopen(argv[3], "w");
  if (out == nullptr) {
    fprintf(stderr, "cannot write %s\n", argv[3]);
    return 2;
  }
  int mismatches = 0;
  size_t next = 0;
  for (size_t k = 0; k < count; ++k) {
    if (!passes[k]) {
      fprintf(out, "fail\n");
      continue;
    }
    for (int i = 0; i < 4; ++i) {
      const uint64_t bits = bitsOf(together[4 * next + i]);
      if (bits != bitsOf(alone[4 * k + i])) ++mismatches;
      fprintf(out, i == 0 ? "%016" PRIx64 : " %016" PRIx64, bits);
    }
    fprintf(out, "\n");
    ++next;
  }
  fclose(out);
  if (mismatches != 0) {
    fprintf(stderr, "%d results differ between a block alone and in a stack\n", mismatches);
    return 1;
  }
  printf("%zu blocks, %zu passing, results in %s\n", count, next, argv[3]);
  return 0;
}
