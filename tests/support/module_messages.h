// The messages each module raises, from the gateway's own table
// (VELQUIN_GATEWAY_MESSAGES in gateway/gateway_messages.h) with the
// function's upper-case name from cmake/matrix_functions.txt: the tests
// compare what a module raises with these, never with texts of their own.
#ifndef VELQUIN_TESTS_MODULE_MESSAGES_H
#define VELQUIN_TESTS_MODULE_MESSAGES_H

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gateway_messages.h"
#include "velquin/function_table.h"

namespace testing_support {

// The messages of the function named `name`; a name the table does not
// know ends the program.
inline const velquin::GatewayMessages& gatewayMessagesOf(const char* name) {
#define VELQUIN_MESSAGES_ROW(functionName, upperName, ...)                             \
  if (std::strcmp(name, functionName) == 0) {                                          \
    static const velquin::GatewayMessages messages = VELQUIN_GATEWAY_MESSAGES(upperName); \
    return messages;                                                                   \
  }
  VELQUIN_MATRIX_FUNCTION_TABLE(VELQUIN_MESSAGES_ROW)
#undef VELQUIN_MESSAGES_ROW
  std::fprintf(stderr, "no matrix function named %s\n", name);
  std::abort();
}

}  // namespace testing_support

#endif  // VELQUIN_TESTS_MODULE_MESSAGES_H
