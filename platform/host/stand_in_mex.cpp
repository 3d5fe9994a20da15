// Stand-in libmex: the two error calls of the MEX interface. Both end the
// call in progress and never return to the module.
#include <stdarg.h>
#include <stdio.h>

#include "stand_in_internal.h"

extern "C" {

STAND_IN_API void mexErrMsgIdAndTxt(const char* identifier,
                                    const char* format, ...) {
  standin::recordOperation("mexErrMsgIdAndTxt");
  char message[1024];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(message, sizeof message, format, arguments);
  va_end(arguments);
  standin::raiseError(identifier, message);
}

STAND_IN_API void mexErrMsgTxt(const char* message) {
  standin::recordOperation("mexErrMsgTxt");
  standin::raiseError("", message);
}

}  // extern "C"
