// The native GNU Octave entry of a function of every symmetric 2x2 block
// of a real double array X of size 2x2x...: velquin.oct and velquinexp.oct,
// each a DEFUN_DLD that is one call of octaveFunctionGateway with the
// function's name, messages and kernel stack operation.
//
// It checks what the MEX gateway (matrix_function_gateway.h) checks, in
// the same order, with the same messages and identifiers, and raises each
// as Octave's MEX interface raises the MEX gateway's: the function's name,
// ": ", the message. What it saves is the MEX interface's two copies: the
// input's data is read where Octave keeps it, and the result is created
// once, with the input's dimensions, and written by the kernel.
#ifndef VELQUIN_OCTAVE_FUNCTION_GATEWAY_H
#define VELQUIN_OCTAVE_FUNCTION_GATEWAY_H

#include <octave/oct.h>

#include <stdint.h>

#include "gateway_messages.h"

namespace velquin {

inline octave_value_list octaveFunctionGateway(const char* name,
                                               const GatewayMessages& messages,
                                               StackOperation stack,
                                               const octave_value_list& args,
                                               int nargout) {
  // error() and error_with_id() end the call by throwing; nothing is
  // assigned to the caller's variables.
  if (args.length() != 1) {
    error_with_id(VELQUIN_NARGIN_ID, "%s: %s", name, messages.inputCount);
  }
  if (nargout != 1) {
    error_with_id(VELQUIN_NARGOUT_ID, "%s: %s", name, messages.outputCount);
  }
  const octave_value& input = args(0);

  const dim_vector dimensions = input.dims();
  if (dimensions.ndims() < 2) {
    error("%s: %s", name, messages.tooFewDimensions);
  }
  if (dimensions(0) != 2 || dimensions(1) != 2) {
    error("%s: %s", name, messages.not2x2);
  }
  // The MEX gateway's class rule: double and full. Complex doubles pass
  // with their real parts, as mxGetPr gives them.
  if (!input.is_double_type() || input.issparse()) {
    error("%s: %s", name, messages.notFullDouble);
  }

  const uint64_t elementCount = dimensions.numel();
  if (elementCount % 4 != 0) {
    error("%s: %s", name, messages.notDivisible);
  }
  const uint64_t blockCount = elementCount / 4;

  // A full real double array shares its data with `data`: no copy. Only a
  // complex array (its real parts) or a diagonal or permutation matrix
  // (2x2, made full) is copied.
  const NDArray data = input.iscomplex() ? real(input.complex_array_value())
                                         : input.array_value();
  // Allocated once, and zero-filled by Octave's Array (which value-
  // initializes its elements); the kernel writes every element, and on a
  // failing block the array is dropped with the error.
  NDArray result(dimensions);
  if (blockCount == 0) return octave_value(result);

  if (!stack(data.data(), result.fortran_vec(), blockCount)) {
    error("%s: %s", name, messages.notSymmetric);
  }
  return octave_value(result);
}

}  // namespace velquin

#endif  // VELQUIN_OCTAVE_FUNCTION_GATEWAY_H
