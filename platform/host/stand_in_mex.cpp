// Stand-in libmex: the two error calls of the MEX interface. Both end the
// call in progress and never return to the module.
#include <stdarg.h>
#include <stdio.h>

#include "stand_in_internal.h"

// STAND_IN_API imports from libmx on Windows; these two are libmex's own.
#if defined(_WIN32)
#define STAND_IN_MEX_API __declspec(dllexport)
#else
#define STAND_IN_MEX_API STAND_IN_API
#endif

extern "C" {

STAND_IN_MEX_API void mexErrMsgIdAndTxt(const char* identifier,
                                        const char* format, ...) {
  standin::recordOperation("mexErrMsgIdAndTxt");
  char message[1024];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(message, sizeof message, format, arguments);
  va_end(arguments);
  standin::raiseError(identifier, message);
}

STAND_IN_MEX_API void mexErrMsgTxt(const char* message) {
  standin::recordOperation("mexErrMsgTxt");
  standin::raiseError("", message);
}

}  // extern "C"
