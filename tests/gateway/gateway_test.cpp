// mexFunction driven through the stand-in platform: every error with its
// identifier and message, the order of the checks, what is allocated when,
// the output's shape and data, and that nothing outlives a call. The same
// table for every module: the messages begin with the name of the function
// under test, and the results are its kernel operation's.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "float_bits.h"
#include "module_messages.h"
#include "gateway_under_test.h"
#include "matrix_functions.h"
#include "stand_in_host.h"

using standin::ArrayClass;
using testing_support::bitsOf;

namespace {

// Source of every expected result below: block gives one 2x2 block's result, stack a whole run's.
// Bound while the program starts, so the tests for another module differ only in
// VELQUIN_FUNCTION_UNDER_TEST.
const testing_support::MatrixFunction& function =
    testing_support::matrixFunctionNamed(VELQUIN_FUNCTION_UNDER_TEST);

// Looked up through function.name, so it must stay below function, and the strings built from it
// must stay below this: namespace-scope objects in one source file are initialised in the order
// they are defined.
const velquin::GatewayMessages& messages = testing_support::gatewayMessagesOf(function.name);

// Only the two call-count errors carry an identifier; the tests expect an empty one for the shape,
// class, divisibility and symmetry errors.
const char* const kNargin = VELQUIN_NARGIN_ID;
const char* const kNargout = VELQUIN_NARGOUT_ID;
const std::string kInputCount = messages.inputCount;
const std::string kOutputCount = messages.outputCount;
const std::string kTooFewDimensions = messages.tooFewDimensions;
const std::string kNot2x2 = messages.not2x2;
const std::string kNotFullDouble = messages.notFullDouble;
const std::string kNotDivisible = messages.notDivisible;
const std::string kNotSymmetric = messages.notSymmetric;

// Gives blocks {3 + k, b, b, 2}, where b runs through -0.5, -0.25, 0, 0.25, 0.5 and repeats. The
// determinant is at least 3 * 2 - 0.25 = 5.75, so every block is positive definite. The first
// entry grows with k, so no two blocks are equal: k = 0 gives {3, -0.5, -0.5, 2} and k = 5 gives
// {8, -0.5, -0.5, 2}. A result written to the wrong place therefore has different input behind it.
std::vector<double> symmetricStack(size_t blocks) {
  std::vector<double> values;
  for (size_t k = 0; k < blocks; ++k) {
    const double b = 0.25 * static_cast<double>(k % 5) - 0.5;
    values.insert(values.end(), {3.0 + static_cast<double>(k), b, b, 2.0});
  }
  return values;
}

// Returns operations.size() when the name is absent, which callers compare against to ask whether
// the call was made at all.
size_t indexOf(const std::vector<std::string>& operations, const std::string& name) {
  return std::find(operations.begin(), operations.end(), name) - operations.begin();
}

// Looks for exact names in the host's record of calls. If the gateway starts allocating through
// another host function, its name has to be added here, or the tests that expect no allocation
// stop covering it.
bool allocatedAnything(const standin::CallOutcome& outcome) {
  for (const char* name : {"mxCalloc", "mxCreateNumericMatrix_730", "mxSetData"})
    if (indexOf(outcome.operations, name) != outcome.operations.size()) return true;
  return false;
}

// Owns every array a test creates or receives, so that a failed ASSERT, which leaves the test
// early, still frees them in TearDown.
class Gateway : public ::testing::Test {
 protected:
  // The arrays go first and the count is read afterwards, so what is still live was left behind by
  // a gateway call, not held by the test.
  void TearDown() override {
    for (mxArray* array : owned_) standin::destroyArray(array);
    EXPECT_EQ(standin::liveAllocationCount(), 0u) << "memory left unreclaimed";
  }
  // Returns its argument so that creation can be wrapped in place. Keep each array once: a second
  // entry would be destroyed twice.
  mxArray* keep(mxArray* array) {
    owned_.push_back(array);
    return array;
  }
  // Outputs are already kept when this returns, so a test must neither keep nor destroy them
  // itself. The gateway is asked for anew on each call.
  standin::CallOutcome call(int nlhs, const std::vector<const mxArray*>& inputs) {
    standin::CallOutcome outcome = standin::callGateway(gatewayUnderTest(), nlhs, inputs);
    for (mxArray* output : outcome.outputs) keep(output);
    return outcome;
  }
  std::vector<mxArray*> owned_;
};

// Errors 1 to 5 and the full-double check: raised before anything is
// allocated or any data is read, and the call returns nothing.
TEST_F(Gateway, ArgumentAndShapeErrorsComeFirstAndAllocateNothing) {
  const mxArray* good = keep(standin::createDoubleArray({2, 2}, {1, 0, 0, 1}));
  // The arrays are all made while the table is being built, before the first liveBefore is read,
  // so they don't disturb the counts.
  auto array = [&](ArrayClass c, std::vector<mwSize> dims, bool complex = false,
                   bool sparse = false) -> const mxArray* {
    return keep(standin::createArray(c, dims, complex, sparse, sparse ? 1 : 0));
  };
  struct Case {
    std::string name;
    int nlhs;
    std::vector<const mxArray*> inputs;
    const char* identifier;
    std::string message;
  };
  // Cases that break two rules at once fix the order of the checks: no input with no output must
  // report the input count, and a single 3x3 must report its shape. 1x4, 4x1 and 2x1x2 hold four
  // elements, so a check of the element count alone would let them through.
  const std::vector<Case> cases = {
      {"no input", 1, {}, kNargin, kInputCount},
      {"two inputs", 1, {good, good}, kNargin, kInputCount},
      {"no input, no output", 0, {}, kNargin, kInputCount},
      {"two inputs, two outputs", 2, {good, good}, kNargin, kInputCount},
      {"no output", 0, {good}, kNargout, kOutputCount},
      {"two outputs", 2, {good}, kNargout, kOutputCount},
      {"zero dimensions", 1, {array(ArrayClass::Double, {})}, "", kTooFewDimensions},
      {"one dimension", 1, {array(ArrayClass::Double, {4})}, "", kTooFewDimensions},
      {"3x3", 1, {array(ArrayClass::Double, {3, 3})}, "", kNot2x2},
      {"1x4", 1, {array(ArrayClass::Double, {1, 4})}, "", kNot2x2},
      {"4x1", 1, {array(ArrayClass::Double, {4, 1})}, "", kNot2x2},
      {"2x3", 1, {array(ArrayClass::Double, {2, 3})}, "", kNot2x2},
      {"3x2", 1, {array(ArrayClass::Double, {3, 2})}, "", kNot2x2},
      {"2x1x2", 1, {array(ArrayClass::Double, {2, 1, 2})}, "", kNot2x2},
      {"0x0", 1, {array(ArrayClass::Double, {0, 0})}, "", kNot2x2},
      {"single", 1, {array(ArrayClass::Single, {2, 2})}, "", kNotFullDouble},
      {"int8", 1, {array(ArrayClass::Int8, {2, 2, 3})}, "", kNotFullDouble},
      {"uint64", 1, {array(ArrayClass::UInt64, {2, 2})}, "", kNotFullDouble},
      {"logical", 1, {array(ArrayClass::Logical, {2, 2})}, "", kNotFullDouble},
      {"char", 1, {array(ArrayClass::Char, {2, 2})}, "", kNotFullDouble},
      {"cell", 1, {array(ArrayClass::Cell, {2, 2})}, "", kNotFullDouble},
      {"struct", 1, {array(ArrayClass::Struct, {2, 2})}, "", kNotFullDouble},
      {"sparse double", 1, {array(ArrayClass::Double, {2, 2}, false, true)}, "", kNotFullDouble},
      {"sparse complex", 1, {array(ArrayClass::Double, {2, 2}, true, true)}, "", kNotFullDouble},
      {"single 3x3 is a shape error first", 1, {array(ArrayClass::Single, {3, 3})}, "", kNot2x2},
  };
  for (const Case& c : cases) {
    // Not zero, because the inputs are live. An output handed back would also raise the count,
    // since call keeps it until TearDown.
    const size_t liveBefore = standin::liveAllocationCount();
    const standin::CallOutcome outcome = call(c.nlhs, c.inputs);
    EXPECT_TRUE(outcome.raised) << c.name;
    EXPECT_EQ(outcome.identifier, c.identifier) << c.name;
    EXPECT_EQ(outcome.message, c.message) << c.name;
    EXPECT_FALSE(allocatedAnything(outcome)) << c.name;
    EXPECT_EQ(indexOf(outcome.operations, "mxGetPr"), outcome.operations.size()) << c.name;
    EXPECT_FALSE(outcome.outputPresentAtError) << c.name;
    EXPECT_EQ(standin::liveAllocationCount(), liveBefore) << c.name;
  }
}

// No real host makes an array whose element count disagrees with its
// dimensions; the stand-in can, to reach the divisibility check.
TEST_F(Gateway, ElementCountNotDivisibleByFourIsReportedBeforeAllocation) {
  mxArray* odd = keep(standin::createDoubleArray({2, 2}, {1, 0, 0, 1}));
  // The dimensions still say 2x2, so the shape check passes, and 6 leaves a remainder of 2 when
  // divided by 4. Unlike the cases above, mxGetPr isn't ruled out here: the gateway calls it
  // before it asks for the element count.
  standin::overrideElementCount(odd, 6);
  const standin::CallOutcome outcome = call(1, {odd});
  EXPECT_TRUE(outcome.raised);
  EXPECT_EQ(outcome.identifier, "");
  EXPECT_EQ(outcome.message, kNotDivisible);
  EXPECT_FALSE(allocatedAnything(outcome));
}

TEST_F(Gateway, AsymmetricBlockRaisesAfterEarlierBlocksAreWritten) {
  std::vector<double> values = symmetricStack(3);
  // Index 10 is the second off-diagonal entry of block 2. There b = 0.25 * 2 - 0.5 = 0, so the
  // block becomes {5, 0, 1e-6, 2}.
  values[4 * 2 + 2] += 1e-6;  // the last block alone is not symmetric
  const mxArray* input = keep(standin::createDoubleArray({2, 2, 3}, values));
  const standin::CallOutcome outcome = call(1, {input});
  ASSERT_TRUE(outcome.raised);
  EXPECT_EQ(outcome.identifier, "");
  EXPECT_EQ(outcome.message, kNotSymmetric);
  EXPECT_TRUE(outcome.outputs.empty());
  // plhs[0] existed, with the input's dimensions, blocks 0 and 1 filled.
  ASSERT_TRUE(outcome.outputPresentAtError);
  EXPECT_EQ(outcome.outputDimensionsAtError, (std::vector<mwSize>{2, 2, 3}));
  ASSERT_EQ(outcome.outputDataAtError.size(), 12u);
  for (size_t k = 0; k < 3; ++k) {
    // Stays zero for block 2: the failing block must leave its part of the output as it was
    // allocated, with no partial result.
    double expected[4] = {0, 0, 0, 0};
    if (k < 2) function.block(&values[4 * k], expected);
    for (size_t i = 0; i < 4; ++i)
      EXPECT_EQ(bitsOf(outcome.outputDataAtError[4 * k + i]), bitsOf(expected[i])) << k;
  }
}

TEST_F(Gateway, ResultHasInputDimensionsAndKernelResultPerBlock) {
  struct Case { std::vector<mwSize> dimensions; size_t blocks; };
  // blocks is the product of the dimensions after the first two, such as 3 * 4 = 12 for 2x2x3x4,
  // and must agree with them because it sizes the input data.
  for (const Case& c : {Case{{2, 2}, 1}, Case{{2, 2, 3}, 3}, Case{{2, 2, 3, 4}, 12},
                        Case{{2, 2, 1, 1, 5}, 5}}) {
    const std::vector<double> values = symmetricStack(c.blocks);
    const mxArray* input = keep(standin::createDoubleArray(c.dimensions, values));
    const standin::CallOutcome outcome = call(1, {input});
    ASSERT_FALSE(outcome.raised) << outcome.message;
    ASSERT_EQ(outcome.outputs.size(), 1u);
    mxArray* output = outcome.outputs[0];
    EXPECT_TRUE(standin::isRealDouble(output));
    EXPECT_EQ(standin::dimensionsOf(output), c.dimensions);
    std::vector<double> expected(values.size());
    // Asserted because a stack that is refused leaves nothing meaningful in expected. The
    // comparison below is on bits, so even a difference in the last place or in the sign of a zero
    // fails.
    ASSERT_TRUE(function.stack(values.data(), expected.data(), c.blocks));
    const double* data = standin::realDataOf(output);
    for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(bitsOf(data[i]), bitsOf(expected[i]));
  }
}

// Stacks of every length around the kernel's groups and batches, and
// around the size from which it asks the CPU for a wider path: the module's
// results are the kernel's, and where the host guards the ends of the
// arrays (the macOS bundles' host does), no block past either end is read
// or written, whatever the tail.
TEST_F(Gateway, StacksOfEveryTailLengthGiveTheKernelsResults) {
  std::vector<size_t> counts;
  for (size_t count = 1; count <= 40; ++count) counts.push_back(count);
  for (size_t count = 1020; count <= 1041; ++count) counts.push_back(count);
  counts.insert(counts.end(), {63, 64, 65, 129});
  for (size_t count : counts) {
    const std::vector<double> values = symmetricStack(count);
    // Every input and output stays live until TearDown, so longer counts add to the memory held by
    // the whole test.
    const mxArray* input = keep(standin::createDoubleArray({2, 2, count}, values));
    const standin::CallOutcome outcome = call(1, {input});
    ASSERT_FALSE(outcome.raised) << count << ": " << outcome.message;
    std::vector<double> expected(values.size());
    ASSERT_TRUE(function.stack(values.data(), expected.data(), count));
    const double* data = standin::realDataOf(outcome.outputs.at(0));
    for (size_t i = 0; i < values.size(); ++i)
      ASSERT_EQ(bitsOf(data[i]), bitsOf(expected[i])) << count << " blocks, element " << i;
  }
}

TEST_F(Gateway, OperationsFollowTheDocumentedOrder) {
  const mxArray* input = keep(standin::createDoubleArray({2, 2}, {2, 1, 1, 2}));
  const standin::CallOutcome outcome = call(1, {input});
  ASSERT_FALSE(outcome.raised);
  // The whole record is compared, so an added, dropped or repeated host call fails as well as a
  // reordered one. Checks come before the data pointer and element count, and those before the
  // first allocation.
  const std::vector<std::string> expected = {
      "mxGetNumberOfDimensions_730", "mxGetDimensions_730", "mxIsDouble", "mxIsSparse",
      "mxGetPr", "mxGetNumberOfElements", "mxCalloc", "mxCreateNumericMatrix_730",
      "mxSetData", "mxSetDimensions_730"};
  EXPECT_EQ(outcome.operations, expected);
}

// A zero dimension makes the element count 0, which passes the divisibility check. The output must
// keep the full shape, 2x2x3x0 for instance, rather than collapse to a plain empty matrix.
TEST_F(Gateway, EmptyStackGivesEmptyOutputOfSameDimensions) {
  for (const std::vector<mwSize>& dimensions :
       {std::vector<mwSize>{2, 2, 0}, std::vector<mwSize>{2, 2, 3, 0}}) {
    const mxArray* input = keep(standin::createDoubleArray(dimensions, {}));
    const standin::CallOutcome outcome = call(1, {input});
    ASSERT_FALSE(outcome.raised) << outcome.message;
    ASSERT_EQ(outcome.outputs.size(), 1u);
    EXPECT_EQ(standin::dimensionsOf(outcome.outputs[0]), dimensions);
  }
}

TEST_F(Gateway, ComplexInputUsesRealPartsAndGivesRealOutput) {
  const std::vector<double> real = {3, 1, 1, 2, 2, 0, 0, 2};
  mxArray* complexInput = keep(standin::createArray(ArrayClass::Double, {2, 2, 2}, true));
  std::copy(real.begin(), real.end(), standin::realDataOf(complexInput));
  double* imag = standin::imagDataOf(complexInput);
  // The imaginary parts are themselves asymmetric, 101 against 102 in the first block, so reading
  // them in place of the real parts would raise an error or change the result.
  for (size_t i = 0; i < real.size(); ++i) imag[i] = 100.0 + static_cast<double>(i);
  const mxArray* realInput = keep(standin::createDoubleArray({2, 2, 2}, real));
  const standin::CallOutcome fromComplex = call(1, {complexInput});
  const standin::CallOutcome fromReal = call(1, {realInput});
  ASSERT_FALSE(fromComplex.raised) << fromComplex.message;
  ASSERT_FALSE(fromReal.raised);
  EXPECT_TRUE(standin::isRealDouble(fromComplex.outputs[0]));
  for (size_t i = 0; i < real.size(); ++i)
    EXPECT_EQ(bitsOf(standin::realDataOf(fromComplex.outputs[0])[i]),
              bitsOf(standin::realDataOf(fromReal.outputs[0])[i]));
}

}  // namespace
