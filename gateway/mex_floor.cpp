// The MEX floor of bench/call_bench.m, host_floor.mex: the MEX gateway's
// checks and marshalling over a plain copy of the stack
// (bench/copy_stack.h), what any MEX module returning a new array of the
// input's size costs, against which a function's MEX module is measured.
// Here, not in bench/, because only gateway/ includes the host's headers.
#include "matrix_function_gateway.h"

#include "copy_stack.h"

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs,
                            const mxArray* prhs[]) {
  const velquin::GatewayMessages messages = VELQUIN_GATEWAY_MESSAGES("HOST_FLOOR");
  velquin::matrixFunctionGateway(messages, velquin_bench::copyStack, nlhs, plhs, nrhs,
                                 prhs);
}
