// Native GNU Octave entry for Z = velquinexp(Y): the matrix exponential of
// every symmetric 2x2 block of a real double array Y of size 2x2x... The
// checks, their order and the marshalling are octave_function_gateway.h's;
// the help text is toolbox/velquinexp.m's, written into velquinexp_help.h
// when the module is built (gateway/write_help_header.m).
#include "octave_function_gateway.h"
#include "velquin/symmetric_matrix_exp.h"
#include "velquinexp_help.h"

DEFUN_DLD(velquinexp, args, nargout, velquin::helpText) {
  const velquin::GatewayMessages messages =
      VELQUIN_GATEWAY_MESSAGES("VELQUINEXP");
  return velquin::octaveFunctionGateway("velquinexp", messages,
                                        velquin::symmetricMatrixExpStack, args,
                                        nargout);
}
