// The shared test vectors' runner (tests/vectors/run_blocks.h) with the
// stack operation answered by a built module: each call becomes Y = f(X)
// through the module's mexFunction (dist/velquin.mexw64 or
// dist/velquinexp.mexw64, or a macOS bundle) and the stand-in platform,
// with X a 2x2xT array of the blocks. The module computes the function
// VELQUIN_FUNCTION_UNDER_TEST names, the only one this runner answers.
//
// Usage: run_blocks_through_<function> FUNCTION BLOCKS_IN RESULTS_OUT
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "../vectors/run_blocks.h"
#include "gateway_under_test.h"
#include "module_messages.h"
#include "stand_in_host.h"

namespace {

// `output` is zero-filled, as the kernel's callers give it; on a failed
// block the module's partly filled output is copied back, zeros included.
bool throughModule(const double* input, double* output, uint64_t blockCount) {
  const char* function = VELQUIN_FUNCTION_UNDER_TEST;
  const size_t count = 4 * blockCount;
  mxArray* x = standin::createDoubleArray({2, 2, blockCount},
                                          std::vector<double>(input, input + count));
  const standin::CallOutcome outcome = standin::callGateway(gatewayUnderTest(), 1, {x});
  standin::destroyArray(x);
  if (outcome.raised) {
    if (outcome.message != testing_support::gatewayMessagesOf(function).notSymmetric ||
        outcome.outputDataAtError.size() != count) {
      fprintf(stderr, "unexpected error from the module: %s\n", outcome.message.c_str());
      abort();
    }
    memcpy(output, outcome.outputDataAtError.data(), count * sizeof(double));
    return false;
  }
  mxArray* y = outcome.outputs.at(0);
  if (standin::dimensionsOf(y) != std::vector<mwSize>{2, 2, blockCount} ||
      !standin::isRealDouble(y)) {
    fprintf(stderr, "the module's output is not a real 2x2x%llu array\n",
            static_cast<unsigned long long>(blockCount));
    abort();
  }
  if (count != 0) memcpy(output, standin::realDataOf(y), count * sizeof(double));
  standin::destroyArray(y);
  return true;
}

testing_support::StackOperation moduleOperationNamed(const char* name) {
  return strcmp(name, VELQUIN_FUNCTION_UNDER_TEST) == 0 ? throughModule : nullptr;
}

}  // namespace

int main(int argc, char** argv) { return runBlocks(argc, argv, moduleOperationNamed); }
