// MEX gateway for Z = velquinexp(Y): the matrix exponential of every
// symmetric 2x2 block of a real double array Y of size 2x2x... The checks,
// their order and the marshalling are matrix_function_gateway.h's.
#include "matrix_function_gateway.h"
#include "velquin/symmetric_matrix_exp.h"

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                            const mxArray* prhs[]) {
  const velquin::GatewayMessages messages =
      VELQUIN_GATEWAY_MESSAGES("VELQUINEXP");
  velquin::matrixFunctionGateway(messages, velquin::symmetricMatrixExpStack,
                                 nlhs, plhs, nrhs, prhs);
}
