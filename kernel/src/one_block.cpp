// symmetricMatrixLog and symmetricMatrixExp: the closed form of one block,
// as every path computes it (the closed form itself is lane_closed_form.h).
#include "kernel_internal.h"

namespace velquin {

void matrixFunctionBlock(MatrixFunction function, const double* input, double* output) {
  // M21 made M12, so the block passes the symmetry test whatever it holds:
  // the difference is 0, or NaN for an infinite or NaN M12.
  const double block[4] = {input[0], input[2], input[2], input[3]};
  portable::oneBlockAtATime(function, block, output, 1);
}

void symmetricMatrixLog(const double* input, double* output) {
  matrixFunctionBlock(MatrixFunction::Log, input, output);
}

void symmetricMatrixExp(const double* input, double* output) {
  matrixFunctionBlock(MatrixFunction::Exp, input, output);
}

}  // namespace velquin
