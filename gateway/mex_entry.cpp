// The MEX module of a function of the blocks, compiled once per function
// with its row of the function table (entry_function.h): Y = velquin(X),
// the matrix logarithm of every symmetric 2x2 block of a real double array
// X of size 2x2x..., Z = velquinexp(Y), the exponential, and any other row.
// The checks, their order and the marshalling are matrix_function_gateway.h's.
#include "matrix_function_gateway.h"

#include "entry_function.h"

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                            const mxArray* prhs[]) {
  const velquin::GatewayMessages messages =
      VELQUIN_GATEWAY_MESSAGES(VELQUIN_STRING(VELQUIN_FUNCTION_UPPER_NAME));
  velquin::matrixFunctionGateway(messages, velquin::entryFunctionStack, nlhs, plhs,
                                 nrhs, prhs);
}
