// What every gateway of a function of the blocks shares, whichever host
// interface it is written against (the MEX gateway,
// matrix_function_gateway.h, and the native Octave entry,
// octave_function_gateway.h): the messages, in the order the checks raise
// them, and the kernel operation it hands the stacks to. No host header
// here.
#ifndef VELQUIN_GATEWAY_MESSAGES_H
#define VELQUIN_GATEWAY_MESSAGES_H

#include <stdint.h>

namespace velquin {

// The seven messages, in the order the gateway checks, each beginning
// with the function's name in upper case.
struct GatewayMessages {
  const char* inputCount;
  const char* outputCount;
  const char* tooFewDimensions;
  const char* not2x2;
  const char* notFullDouble;
  const char* notDivisible;
  const char* notSymmetric;
};

#define VELQUIN_GATEWAY_MESSAGES(NAME)                                     \
  {                                                                        \
    NAME " requires one input.", NAME " produces one output.",             \
        NAME " requires at least 2 array dimensions.",                     \
        NAME " only works for 2x2 matrices.",                              \
        NAME " requires a full double array.",                             \
        NAME " needs a total size divisible by 4.",                        \
        NAME " only works for symmetric matrices."                         \
  }

// The identifiers of the two call errors; every other error has none.
#define VELQUIN_NARGIN_ID "MATLAB:mexcpp:nargin"
#define VELQUIN_NARGOUT_ID "MATLAB:mexcpp:nargout"

// A kernel stack operation: symmetricMatrixLogStack's contract.
using StackOperation = bool (*)(const double* input, double* output,
                                uint64_t blockCount);

}  // namespace velquin

#endif  // VELQUIN_GATEWAY_MESSAGES_H
