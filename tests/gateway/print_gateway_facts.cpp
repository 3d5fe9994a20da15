// Writes, for one function of the blocks, what the Octave tests and the
// help check compare its module with, from the code itself rather than
// from texts of their own: the symmetry tolerance's bit pattern, the
// identifiers of the two call errors, then each message of the gateway's
// table (VELQUIN_GATEWAY_MESSAGES) in the order the gateway checks, one
// "key text" line each.
//
// Usage: print_gateway_facts FUNCTION OUT   (FUNCTION: a name of cmake/matrix_functions.txt)
#include <inttypes.h>
#include <stdio.h>
#include <string.h>

#include "module_messages.h"
#include "velquin/symmetric_matrix_log.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s FUNCTION OUT\n", argv[0]);
    return 2;
  }
  const velquin::GatewayMessages& messages = testing_support::gatewayMessagesOf(argv[1]);
  // Every message of the struct is written below: one added there stops the build here.
  static_assert(sizeof messages == 7 * sizeof(const char*), "a message this does not write");
  const struct {
    const char* key;
    const char* text;
  } lines[] = {
      {"inputCount", messages.inputCount},         {"outputCount", messages.outputCount},
      {"tooFewDimensions", messages.tooFewDimensions}, {"not2x2", messages.not2x2},
      {"notFullDouble", messages.notFullDouble},   {"notDivisible", messages.notDivisible},
      {"notSymmetric", messages.notSymmetric},
  };
  FILE* out = fopen(argv[2], "w");
  if (out == nullptr) {
    fprintf(stderr, "cannot write %s\n", argv[2]);
    return 2;
  }
  uint64_t tolerance;
  memcpy(&tolerance, &velquin::symmetryTolerance, sizeof tolerance);
  fprintf(out, "symmetryTolerance %016" PRIx64 "\n", tolerance);
  fprintf(out, "narginId %s\nnargoutId %s\n", VELQUIN_NARGIN_ID, VELQUIN_NARGOUT_ID);
  for (const auto& line : lines) fprintf(out, "%s %s\n", line.key, line.text);
  return fclose(out) == 0 ? 0 : 1;
}
