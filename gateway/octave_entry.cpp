// The native GNU Octave entry of a function of the blocks, compiled once per
// function with its row of the function table (entry_function.h): one
// DEFUN_DLD, named by the table, that is one call of octaveFunctionGateway.
// The checks, their order and the marshalling are octave_function_gateway.h's;
// the help text is the function's help file's, which write_help_header.m
// writes into function_help.h in a folder of the function's own, on the
// include path of its build only.
#include "octave_function_gateway.h"

#include "entry_function.h"
#include "function_help.h"

DEFUN_DLD(VELQUIN_FUNCTION_NAME, args, nargout, velquin::helpText) {
  const velquin::GatewayMessages messages =
      VELQUIN_GATEWAY_MESSAGES(VELQUIN_STRING(VELQUIN_FUNCTION_UPPER_NAME));
  return velquin::octaveFunctionGateway(VELQUIN_STRING(VELQUIN_FUNCTION_NAME), messages,
                                        velquin::entryFunctionStack, args, nargout);
}
