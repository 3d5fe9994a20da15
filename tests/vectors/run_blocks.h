// The shared test vectors' runner: the blocks of one function through a
// stack operation, and the results written (vector_results.h gives their
// form). Every build, compiler, platform and kernel path must write the
// committed expected results exactly, NaN bits included (every NaN result
// is the one quiet NaN); each function's blocks and results files are its
// row of cmake/matrix_functions.txt. With those files as arguments it
// writes the committed results afresh (the target
// regenerate_expected_results).
//
// A runner's main is runBlocks with the stack operations it answers:
// run_blocks.cpp the kernel's, run_blocks_through_module.cpp (tests/windows)
// a built module's.
//
// Usage: RUNNER FUNCTION BLOCKS_IN RESULTS_OUT   (FUNCTION: a name of that table)
#ifndef VELQUIN_TESTS_RUN_BLOCKS_H
#define VELQUIN_TESTS_RUN_BLOCKS_H

#include <stdio.h>

#include <string>
#include <vector>

#include "stack_operations.h"
#include "vector_results.h"

inline int runBlocks(int argc, char** argv, testing_support::StackOperationNamed operationNamed) {
  const testing_support::StackOperation stack = argc == 4 ? operationNamed(argv[1]) : nullptr;
  if (stack == nullptr) {
    fprintf(stderr, "usage: %s FUNCTION BLOCKS_IN RESULTS_OUT (FUNCTION: one of", argv[0]);
#define VELQUIN_USAGE_ROW(functionName, ...) \
  if (operationNamed(functionName) != nullptr) fprintf(stderr, " %s", functionName);
    VELQUIN_MATRIX_FUNCTION_TABLE(VELQUIN_USAGE_ROW)
#undef VELQUIN_USAGE_ROW
    fprintf(stderr, ")\n");
    return 2;
  }
  std::vector<double> blocks;
  if (!vector_results::readBlocks(argv[2], blocks)) {
    fprintf(stderr, "cannot read %s\n", argv[2]);
    return 2;
  }
  std::string error;
  const std::vector<std::string> lines = vector_results::resultLines(stack, blocks, error);
  if (!error.empty()) {
    fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  FILE* out = fopen(argv[3], "w");
  if (out == nullptr) {
    fprintf(stderr, "cannot write %s\n", argv[3]);
    return 2;
  }
  size_t passing = 0;
  for (const std::string& line : lines) {
    fprintf(out, "%s\n", line.c_str());
    if (line != "fail") ++passing;
  }
  fclose(out);
  printf("%zu blocks, %zu passing, results in %s\n", lines.size(), passing, argv[3]);
  return 0;
}

#endif  // VELQUIN_TESTS_RUN_BLOCKS_H
