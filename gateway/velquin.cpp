// MEX gateway for Y = velquin(X): the matrix logarithm of every symmetric
// 2x2 block of a real double array X of size 2x2x... The checks, their
// order and the marshalling are matrix_function_gateway.h's.
#include "matrix_function_gateway.h"
#include "velquin/symmetric_matrix_log.h"

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                            const mxArray* prhs[]) {
  const velquin::GatewayMessages messages = VELQUIN_GATEWAY_MESSAGES("VELQUIN");
  velquin::matrixFunctionGateway(messages, velquin::symmetricMatrixLogStack,
                                 nlhs, plhs, nrhs, prhs);
}
