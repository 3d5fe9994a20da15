// The shared test vectors' results, as run_blocks writes them and the
// tests compare them with the committed files: one line a block, "fail"
// where the block fails the symmetry test, otherwise Y11 Y21 Y12 Y22 as
// hex bit patterns. Each block is run alone, and every passing block again
// in one long stack (which takes the vector paths); the two must agree bit
// for bit.
#ifndef VELQUIN_TESTS_VECTOR_RESULTS_H
#define VELQUIN_TESTS_VECTOR_RESULTS_H

#include <inttypes.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

namespace vector_results {

inline uint64_t bitsOf(double x) {
  uint64_t bits;
  memcpy(&bits, &x, sizeof bits);
  return bits;
}

inline double fromBits(uint64_t bits) {
  double x;
  memcpy(&x, &bits, sizeof x);
  return x;
}

// The blocks of a blocks file, four hex bit patterns a line; false when
// it cannot be read.
inline bool readBlocks(const char* path, std::vector<double>& blocks) {
  FILE* in = fopen(path, "r");
  if (in == nullptr) return false;
  uint64_t word[4];
  while (fscanf(in, "%" SCNx64 " %" SCNx64 " %" SCNx64 " %" SCNx64, &word[0], &word[1],
                &word[2], &word[3]) == 4) {
    for (uint64_t w : word) blocks.push_back(fromBits(w));
  }
  fclose(in);
  return true;
}

// The lines of a results file, without their line endings (a Windows
// program writes CRLF); false when it cannot be read.
inline bool readLines(const char* path, std::vector<std::string>& lines) {
  FILE* in = fopen(path, "rb");
  if (in == nullptr) return false;
  std::string line;
  for (int c; (c = fgetc(in)) != EOF;) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line.push_back(static_cast<char>(c));
    }
  }
  if (!line.empty()) lines.push_back(line);
  fclose(in);
  return true;
}

// The results of `stack` (a stack operation's contract) over `blocks`;
// `error` says why there are none: the stack of passing blocks failed the
// symmetry test, or a block differs between alone and in the stack.
template <class Stack>
std::vector<std::string> resultLines(Stack stack, const std::vector<double>& blocks,
                                     std::string& error) {
  const size_t count = blocks.size() / 4;
  std::vector<bool> passes(count);
  std::vector<double> alone(4 * count, 0.0), passing;
  for (size_t k = 0; k < count; ++k) {
    passes[k] = stack(&blocks[4 * k], &alone[4 * k], 1);
    if (passes[k]) passing.insert(passing.end(), &blocks[4 * k], &blocks[4 * k + 4]);
  }
  std::vector<double> together(passing.size(), 0.0);
  if (!stack(passing.data(), together.data(), passing.size() / 4)) {
    error = "the stack of passing blocks failed the symmetry test";
    return {};
  }
  std::vector<std::string> lines;
  int mismatches = 0;
  size_t next = 0;
  for (size_t k = 0; k < count; ++k) {
    if (!passes[k]) {
      lines.push_back("fail");
      continue;
    }
    std::string line;
    for (int i = 0; i < 4; ++i) {
      const uint64_t bits = bitsOf(together[4 * next + i]);
      if (bits != bitsOf(alone[4 * k + i])) ++mismatches;
      char word[20];
      snprintf(word, sizeof word, i == 0 ? "%016" PRIx64 : " %016" PRIx64, bits);
      line += word;
    }
    lines.push_back(line);
    ++next;
  }
  if (mismatches != 0) {
    error = std::to_string(mismatches) + " results differ between a block alone and in a stack";
    return {};
  }
  return lines;
}

}  // namespace vector_results

#endif  // VELQUIN_TESTS_VECTOR_RESULTS_H
