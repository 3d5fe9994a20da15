// Which kernel path the module under test takes for stacks of each size
// around the thresholds, on this CPU (perhaps an emulated one): it must be
// the path that this program's kernel chooses for what the module's record
// of the CPU's features gives here (image_under_test.h), so the module
// reads its record and reads it right. The record it reads is
// VELQUIN_MODULE_FEATURE_RECORD, a FeatureRecord.
//
// Usage: kernel_path_taken [WIDEST]
//   WIDEST  the path the largest stack must take, where the CPU is a model
//           whose features are known (qemu's)
#include <math.h>

#include <vector>

#include "gateway_under_test.h"
#include "image_under_test.h"
#include "kernel_path_probe.h"
#include "stand_in_host.h"

namespace {

// The first element of the module's result for a stack of identity
// blocks, or NaN if the call raised an error.
double firstResultOf(uint64_t blocks) {
  std::vector<double> values;
  for (uint64_t k = 0; k < blocks; ++k) values.insert(values.end(), {1.0, 0.0, 0.0, 1.0});
  mxArray* input = standin::createDoubleArray({2, 2, static_cast<mwSize>(blocks)}, values);
  const standin::CallOutcome outcome = standin::callGateway(gatewayUnderTest(), 1, {input});
  double first = NAN;
  if (!outcome.raised && outcome.outputs.size() == 1) first = standin::realDataOf(outcome.outputs[0])[0];
  for (mxArray* output : outcome.outputs) standin::destroyArray(output);
  standin::destroyArray(input);
  return first;
}

}  // namespace

int main(int argc, char** argv) {
  const bool agreed = testing_support::moduleTakesExpectedPaths(
      VELQUIN_MODULE_PATH, imageUnderTest(), makeImageWritable,
      velquin::FeatureRecord::VELQUIN_MODULE_FEATURE_RECORD, featuresRecordedForModule(),
      argc > 1 ? argv[1] : nullptr, firstResultOf);
  return agreed ? 0 : 1;
}
