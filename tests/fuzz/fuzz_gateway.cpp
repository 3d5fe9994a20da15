// Fuzzes mexFunction through the stand-in platform, of the module that
// VELQUIN_FUNCTION_UNDER_TEST names (velquin or velquinexp): random argument
// counts, arrays of every class, complex and sparse, with 0 to 5
// dimensions (0 and 1 only the stand-in can make), empty and odd shapes,
// element counts that disagree with the dimensions, and special values.
//
// The expected outcome is worked out here from the inputs alone, by the
// documented order of checks. The call must end in exactly that: either a
// real double result with the input's dimensions that is bit for bit the
// kernel's on the same data, or exactly one error with its identifier and
// message (for the symmetry error, after the output was made and filled up
// to the failing block; for every other error, before anything was
// allocated). The inputs must be as they were, and afterwards nothing the
// call or the inputs took may remain.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "module_messages.h"
#include "gateway_under_test.h"
#include "matrix_functions.h"
#include "stand_in_host.h"

using standin::ArrayClass;

namespace {

constexpr size_t kMaxElements = 1 << 14;

struct Input {
  mxArray* array;
  ArrayClass arrayClass;
  bool sparse;
  std::vector<mwSize> dimensions;
  size_t elementCount;  // what mxGetNumberOfElements reports
  std::vector<double> real, imag;  // the data of a full double array
};

struct Expected {
  bool raised;
  const char* identifier;
  std::string message;
  bool kernelRuns;
  std::vector<double> output;  // the kernel's, when it runs
};

size_t storedElements(const std::vector<mwSize>& dimensions) {
  size_t count = 1;
  for (mwSize extent : dimensions) count *= extent;
  return count;
}

std::vector<mwSize> takeDimensions(fuzz_input::Bytes& in) {
  static const int kDimensionCounts[] = {2, 2, 2, 3, 3, 4, 0, 1, 5, 2};
  static const mwSize kLeading[] = {2, 2, 2, 2, 2, 0, 1, 3, 4};
  static const mwSize kTrailing[] = {1, 2, 3, 0, 4, 5, 7, 64};
  const int count = kDimensionCounts[fuzz_input::takeByte(in) % 10];
  std::vector<mwSize> dimensions;
  bool hasZero = false;
  for (int j = 0; j < count; ++j) {
    const uint8_t byte = fuzz_input::takeByte(in);
    mwSize extent = j < 2 ? kLeading[byte % 9] : kTrailing[byte % 8];
    if (j >= 2 && byte >= 248) extent = mwSize{1} << 40;  // kept only beside a zero
    hasZero = hasZero || extent == 0;
    dimensions.push_back(extent);
  }
  // Keep arrays small: huge extents only where a zero empties the array,
  // and otherwise trailing extents dropped to 1 until the array fits.
  for (size_t j = dimensions.size(); j-- > 2;) {
    if (dimensions[j] == mwSize{1} << 40 && !hasZero) dimensions[j] = 1;
    if (!hasZero && storedElements(dimensions) > kMaxElements) dimensions[j] = 1;
  }
  return dimensions;
}

void fillStack(fuzz_input::Bytes& in, double* values, size_t count) {
  if (count == 0) return;
  const int distinctCount = 1 + fuzz_input::takeByte(in) % 8;
  std::vector<double> distinct;
  for (int k = 0; k < distinctCount; ++k) {
    double block[4];
    fuzz_input::takeBlock(in, block);
    distinct.insert(distinct.end(), block, block + 4);
  }
  // Blocks before this one are made symmetric, to move the first failing
  // block anywhere in a long stack.
  const size_t symmetricPrefix = fuzz_input::takeWord(in, 2) % (count / 4 + 1);
  for (size_t i = 0; i < count; ++i) values[i] = distinct[i % distinct.size()];
  for (size_t k = 0; k < symmetricPrefix; ++k) values[4 * k + 1] = values[4 * k + 2];
}

Input takeInput(fuzz_input::Bytes& in) {
  Input input;
  const uint8_t classByte = fuzz_input::takeByte(in) % 32;
  input.arrayClass = classByte < 14 ? static_cast<ArrayClass>(classByte) : ArrayClass::Double;
  const uint8_t flags = fuzz_input::takeByte(in);
  const bool complex = (flags & 0x03) == 0x03;
  input.sparse = (flags & 0x0C) == 0x0C;
  const bool overridden = (flags & 0x30) == 0x30;
  input.dimensions = takeDimensions(in);
  const size_t stored = storedElements(input.dimensions);
  input.array = standin::createArray(input.arrayClass, input.dimensions, complex, input.sparse,
                                     input.sparse ? fuzz_input::takeByte(in) % 5 : 0);
  input.elementCount = stored;
  if (overridden) {
    // Any count that is not a multiple of 4; a multiple of 4 only up to
    // the data there is, since the gateway rightly reads that many.
    const uint8_t byte = fuzz_input::takeByte(in);
    const size_t count = byte % 4 == 0 ? stored - 4 * (byte / 4 % 4) : stored + byte % 4;
    input.elementCount = count % 4 == 0 && count > stored ? stored : count;
    standin::overrideElementCount(input.array, input.elementCount);
  }
  if (input.arrayClass == ArrayClass::Double && !input.sparse && stored > 0) {
    fillStack(in, standin::realDataOf(input.array), stored);
    double* real = standin::realDataOf(input.array);
    input.real.assign(real, real + stored);
    if (complex) {
      double* imag = standin::imagDataOf(input.array);
      for (size_t i = 0; i < stored; ++i) imag[i] = fuzz_input::specialValue(static_cast<uint8_t>(i));
      input.imag.assign(imag, imag + stored);
    }
  }
  return input;
}

Expected expectedOutcome(int nlhs, const std::vector<Input>& inputs) {
  const testing_support::MatrixFunction& function =
      testing_support::matrixFunctionNamed(VELQUIN_FUNCTION_UNDER_TEST);
  const velquin::GatewayMessages& messages = testing_support::gatewayMessagesOf(function.name);
  auto error = [&](const char* identifier, const char* message) {
    return Expected{true, identifier, message, false, {}};
  };
  if (inputs.size() != 1) return error(VELQUIN_NARGIN_ID, messages.inputCount);
  if (nlhs != 1) return error(VELQUIN_NARGOUT_ID, messages.outputCount);
  const Input& x = inputs[0];
  if (x.dimensions.size() < 2) return error("", messages.tooFewDimensions);
  if (x.dimensions[0] != 2 || x.dimensions[1] != 2) return error("", messages.not2x2);
  if (x.arrayClass != ArrayClass::Double || x.sparse) return error("", messages.notFullDouble);
  if (x.elementCount % 4 != 0) return error("", messages.notDivisible);
  const size_t blockCount = x.elementCount / 4;
  Expected expected{false, "", "", true, std::vector<double>(4 * blockCount, 0.0)};
  if (!function.stack(standin::realDataOf(x.array), expected.output.data(), blockCount)) {
    expected.raised = true;
    expected.message = messages.notSymmetric;
  }
  return expected;
}

[[noreturn]] void fail(const char* what, const standin::CallOutcome& outcome) {
  fprintf(stderr, "gateway fuzz: %s (raised %d, \"%s\", \"%s\"); operations:", what,
          outcome.raised, outcome.identifier.c_str(), outcome.message.c_str());
  for (const std::string& operation : outcome.operations) fprintf(stderr, " %s", operation.c_str());
  fprintf(stderr, "\n");
  abort();
}

bool sameBits(const double* x, const double* y, size_t count) {
  return count == 0 || memcmp(x, y, count * sizeof(double)) == 0;
}

bool performed(const standin::CallOutcome& outcome, const char* operation) {
  return std::find(outcome.operations.begin(), outcome.operations.end(), operation) !=
         outcome.operations.end();
}

void checkOutcome(const standin::CallOutcome& outcome, const Expected& expected,
                  const Input* first) {
  if (outcome.raised != expected.raised) fail("raised where it should not, or the reverse", outcome);
  if (outcome.raised) {
    if (outcome.identifier != expected.identifier || outcome.message != expected.message)
      fail("wrong error", outcome);
    const long raises = std::count_if(
        outcome.operations.begin(), outcome.operations.end(),
        [](const std::string& op) { return op == "mexErrMsgIdAndTxt" || op == "mexErrMsgTxt"; });
    const std::string& last = outcome.operations.back();
    if (raises != 1 || (last != "mexErrMsgIdAndTxt" && last != "mexErrMsgTxt"))
      fail("not exactly one error, ending the call", outcome);
    if (!expected.kernelRuns) {
      if (performed(outcome, "mxCalloc") || performed(outcome, "mxCreateNumericMatrix_730") ||
          outcome.outputPresentAtError)
        fail("allocated before an argument or shape error", outcome);
      return;
    }
    // The symmetry error: plhs[0] existed, filled up to the failing block.
    if (!outcome.outputPresentAtError || outcome.outputDimensionsAtError != first->dimensions ||
        outcome.outputDataAtError.size() != expected.output.size() ||
        !sameBits(outcome.outputDataAtError.data(), expected.output.data(), expected.output.size()))
      fail("partial output differs from the kernel's", outcome);
    return;
  }
  if (outcome.outputs.size() != 1) fail("not exactly one output", outcome);
  mxArray* output = outcome.outputs[0];
  if (!standin::isRealDouble(output) || standin::dimensionsOf(output) != first->dimensions)
    fail("output is not a real double array of the input's dimensions", outcome);
  if (!sameBits(standin::realDataOf(output), expected.output.data(), expected.output.size()))
    fail("output differs from the kernel's", outcome);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int kCounts[] = {1, 1, 1, 1, 1, 0, 2, 3, 1, -1};
  static const standin::Gateway gateway = gatewayUnderTest();
  const size_t liveBefore = standin::liveAllocationCount();

  fuzz_input::Bytes in{data, size};
  const uint8_t counts = fuzz_input::takeByte(in);
  const int nlhs = kCounts[counts % 10];
  const int nrhs = std::max(0, kCounts[counts / 10 % 10]);
  std::vector<Input> inputs;
  for (int i = 0; i < nrhs; ++i) inputs.push_back(takeInput(in));

  const Expected expected = expectedOutcome(nlhs, inputs);
  std::vector<const mxArray*> prhs;
  for (const Input& input : inputs) prhs.push_back(input.array);
  const standin::CallOutcome outcome = standin::callGateway(gateway, nlhs, prhs);
  checkOutcome(outcome, expected, inputs.empty() ? nullptr : &inputs[0]);
  for (const Input& input : inputs)
    if (!sameBits(standin::realDataOf(input.array), input.real.data(), input.real.size()) ||
        !sameBits(standin::imagDataOf(input.array), input.imag.data(), input.imag.size()))
      fail("an input array was written", outcome);

  for (mxArray* output : outcome.outputs) standin::destroyArray(output);
  for (const Input& input : inputs) standin::destroyArray(input.array);
  if (standin::liveAllocationCount() != liveBefore) fail("memory left unreclaimed", outcome);
  return 0;
}
