// The kernel's stack operations answered by the module: each call becomes
// Y = f(X) through the module's mexFunction (dist/velquin.mexw64 or
// dist/velquinexp.mexw64, or a macOS bundle) and the stand-in platform,
// with X a 2x2xT array of the blocks. Linked into the kernel runner in
// place of the kernel, it runs the shared test vectors through the module
// and writes the runner's results file. The module computes the function
// VELQUIN_FUNCTION_UNDER_TEST names; asking the other one ends the run.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "module_messages.h"
#include "gateway_under_test.h"
#include "stand_in_host.h"
#include "velquin/symmetric_matrix_exp.h"
#include "velquin/symmetric_matrix_log.h"

namespace {

// `output` is zero-filled, as the kernel's callers give it; on a failed
// block the module's partly filled output is copied back, zeros included.
bool throughModule(const char* function, const double* input, double* output,
                   uint64_t blockCount) {
  if (strcmp(function, VELQUIN_FUNCTION_UNDER_TEST) != 0) {
    fprintf(stderr, "the module computes %s, not %s\n", VELQUIN_FUNCTION_UNDER_TEST, function);
    abort();
  }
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

}  // namespace

namespace velquin {

bool symmetricMatrixLogStack(const double* input, double* output, uint64_t blockCount) {
  return throughModule("velquin", input, output, blockCount);
}

bool symmetricMatrixExpStack(const double* input, double* output, uint64_t blockCount) {
  return throughModule("velquinexp", input, output, blockCount);
}

}  // namespace velquin
