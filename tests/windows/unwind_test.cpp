// Ending a call by unwinding through the module. The gateway's own raises
// are tail calls, so mexFunction's frame is gone before they throw; an
// error the platform raises from inside an operation (mxCalloc out of
// memory) finds that frame live, with the registers it saved. The error is
// thrown and caught in libmx, so ending the call must unwind a frame of a
// module built without exceptions, across both DLL boundaries, by the
// module's own unwind data. A macOS bundle run here is left by a non-local
// jump instead (standin::callGuardedWithoutUnwinding), which must leave
// the calls after it just as sound.
#include <gtest/gtest.h>

#include <string>

#include "float_bits.h"
#include "gateway_under_test.h"
#include "matrix_functions.h"
#include "stand_in_host.h"

using testing_support::bitsOf;

namespace {

TEST(Unwinding, ErrorRaisedInsideAnOperationEndsTheCallThroughMexFunction) {
  const double block[4] = {3, 1, 1, 2};
  double expected[4];
  testing_support::matrixFunctionNamed(VELQUIN_FUNCTION_UNDER_TEST).block(block, expected);
  mxArray* good = standin::createDoubleArray({2, 2}, {block, block + 4});
  mxArray* huge = standin::createDoubleArray({2, 2}, {block, block + 4});
  standin::overrideElementCount(huge, size_t{1} << 60);  // 2^63 bytes of output
  // Repeated, so that a frame unwound wrongly would show in the calls after.
  for (int round = 0; round < 3; ++round) {
    const standin::CallOutcome failed = standin::callGateway(gatewayUnderTest(), 1, {huge});
    ASSERT_TRUE(failed.raised);
    EXPECT_EQ(failed.identifier, "MATLAB:nomem");
    ASSERT_FALSE(failed.operations.empty());
    EXPECT_EQ(failed.operations.back(), "mxCalloc") << "the gateway ran on after the error";

    const standin::CallOutcome fine = standin::callGateway(gatewayUnderTest(), 1, {good});
    ASSERT_FALSE(fine.raised) << fine.message;
    ASSERT_EQ(fine.outputs.size(), 1u);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(bitsOf(standin::realDataOf(fine.outputs[0])[i]), bitsOf(expected[i])) << i;
    standin::destroyArray(fine.outputs[0]);
  }
  standin::destroyArray(good);
  standin::destroyArray(huge);
  EXPECT_EQ(standin::liveAllocationCount(), 0u);
}

}  // namespace
