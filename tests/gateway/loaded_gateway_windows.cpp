// Loads the built module by its path and finds mexFunction in it, as the
// platform does on Windows, after loading the stand-in libmx.dll and
// libmex.dll, as the platform has its own loaded before any module: the
// module's imports of those two names are met by them.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include "gateway_under_test.h"

namespace {

HMODULE load(const char* path) {
  HMODULE library = LoadLibraryA(path);
  if (library == nullptr) {
    fprintf(stderr, "cannot load %s: error %lu\n", path, GetLastError());
    abort();
  }
  return library;
}

}  // namespace

standin::Gateway gatewayUnderTest() {
  load(VELQUIN_STAND_IN_LIBMX);
  load(VELQUIN_STAND_IN_LIBMEX);
  HMODULE module = load(VELQUIN_MODULE_PATH);
  FARPROC entry = GetProcAddress(module, "mexFunction");
  if (entry == nullptr) {
    fprintf(stderr, "%s exports no mexFunction\n", VELQUIN_MODULE_PATH);
    abort();
  }
  // GetProcAddress returns every export as one generic function type.
  return reinterpret_cast<standin::Gateway>(reinterpret_cast<void*>(entry));
}
