// The shared test vectors through the kernel's stack operations
// (run_blocks.h).
//
// Usage: run_blocks FUNCTION BLOCKS_IN RESULTS_OUT   (FUNCTION: a name of cmake/matrix_functions.txt)
#include "run_blocks.h"

int main(int argc, char** argv) {
  return runBlocks(argc, argv, testing_support::stackOperationNamed);
}
