// The oct-file floor of bench/call_bench.m, octave_floor.oct: the native
// Octave entry's checks and marshalling over a plain copy of the stack
// (bench/copy_stack.h). It takes the array as it is, makes one array of
// its dimensions and writes it once: what any oct-file returning a new
// array of the input's size costs, against which a function's native entry
// is measured. Here, not in bench/, because only gateway/ includes the
// host's headers.
#include "octave_function_gateway.h"

#include "copy_stack.h"

DEFUN_DLD(octave_floor, args, nargout,
          "Y = octave_floor(X): a copy of X, through the native entries' gateway.") {
  const velquin::GatewayMessages messages = VELQUIN_GATEWAY_MESSAGES("OCTAVE_FLOOR");
  return velquin::octaveFunctionGateway("octave_floor", messages, velquin_bench::copyStack,
                                        args, nargout);
}
