// Native GNU Octave entry for Y = velquin(X): the matrix logarithm of every
// symmetric 2x2 block of a real double array X of size 2x2x... The checks,
// their order and the marshalling are octave_function_gateway.h's; the
// help text is toolbox/velquin.m's, written into velquin_help.h when the
// module is built (gateway/write_help_header.m).
#include "octave_function_gateway.h"
#include "velquin/symmetric_matrix_log.h"
#include "velquin_help.h"

DEFUN_DLD(velquin, args, nargout, velquin::helpText) {
  const velquin::GatewayMessages messages = VELQUIN_GATEWAY_MESSAGES("VELQUIN");
  return velquin::octaveFunctionGateway("velquin", messages,
                                        velquin::symmetricMatrixLogStack, args,
                                        nargout);
}
