// The MEX gateway of a function of every symmetric 2x2 block of a real
// double array X of size 2x2x...: Y = velquin(X) (the logarithm,
// velquin.cpp) and Y = velquinexp(X) (the exponential, velquinexp.cpp),
// each module's mexFunction one call of matrixFunctionGateway with the
// function's messages and its kernel stack operation.
//
// The gateway only validates and marshals: it checks the call and the
// input, creates the output array around a zero-filled buffer and hands
// both stacks to the kernel, which knows nothing of the host. Every failure
// is raised as a host error, which ends the call; the `return` after each
// raise only keeps a host that did return from running on.
//
// This one header builds against the MATLAB platform's mex.h (the `mex`
// command), GNU Octave's mex.h and the project's stand-in.
#ifndef VELQUIN_MATRIX_FUNCTION_GATEWAY_H
#define VELQUIN_MATRIX_FUNCTION_GATEWAY_H

#include "mex.h"

#include <stdint.h>

#include "gateway_messages.h"

namespace velquin {

inline void matrixFunctionGateway(const GatewayMessages& messages,
                                  StackOperation stack, int nlhs,
                                  mxArray* plhs[], int nrhs,
                                  const mxArray* prhs[]) {
  if (nrhs != 1) {
    mexErrMsgIdAndTxt(VELQUIN_NARGIN_ID, messages.inputCount);
    return;
  }
  if (nlhs != 1) {
    mexErrMsgIdAndTxt(VELQUIN_NARGOUT_ID, messages.outputCount);
    return;
  }
  const mxArray* input = prhs[0];

  const mwSize dimensionCount = mxGetNumberOfDimensions(input);
  if (static_cast<uint64_t>(dimensionCount) < 2) {
    mexErrMsgTxt(messages.tooFewDimensions);
    return;
  }
  const mwSize* dimensions = mxGetDimensions(input);
  if (static_cast<uint64_t>(dimensions[0]) != 2 ||
      static_cast<uint64_t>(dimensions[1]) != 2) {
    mexErrMsgTxt(messages.not2x2);
    return;
  }
  // Only a full double array holds N doubles behind mxGetPr; any other
  // class or a sparse array would be read past its data. Complex doubles
  // pass: mxGetPr gives their real parts.
  if (!mxIsDouble(input) || mxIsSparse(input)) {
    mexErrMsgTxt(messages.notFullDouble);
    return;
  }

  const double* data = mxGetPr(input);
  const uint64_t elementCount = mxGetNumberOfElements(input);
  if (elementCount % 4 != 0) {
    mexErrMsgTxt(messages.notDivisible);
    return;
  }
  const uint64_t blockCount = elementCount / 4;

  // The buffer becomes the output's data: no copy on the way out. Once in
  // plhs[0] the array is the host's, which reclaims it if an error follows.
  double* buffer =
      static_cast<double*>(mxCalloc(4 * blockCount, sizeof(double)));
  plhs[0] = mxCreateNumericMatrix(0, 0, mxDOUBLE_CLASS, mxREAL);
  mxSetData(plhs[0], buffer);
  mxSetDimensions(plhs[0], dimensions, dimensionCount);
  if (blockCount == 0) return;

  if (!stack(data, buffer, blockCount)) {
    mexErrMsgTxt(messages.notSymmetric);
    return;
  }
}

}  // namespace velquin

#endif  // VELQUIN_MATRIX_FUNCTION_GATEWAY_H
