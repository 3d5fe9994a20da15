// Loads the built module by its path and finds mexFunction in it, after
// loading the stand-in libmx and libmex, as the platform has its own loaded
// before any module: the module's needs for those two are met by them.
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

#include "gateway_under_test.h"

namespace {

void* load(const char* path, int mode) {
  void* library = dlopen(path, mode);
  if (library == nullptr) {
    fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
    abort();
  }
  return library;
}

}  // namespace

standin::Gateway gatewayUnderTest() {
  load(VELQUIN_STAND_IN_LIBMX, RTLD_NOW | RTLD_GLOBAL);
  load(VELQUIN_STAND_IN_LIBMEX, RTLD_NOW | RTLD_GLOBAL);
  void* module = load(VELQUIN_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
  void* entry = dlsym(module, "mexFunction");
  if (entry == nullptr) {
    fprintf(stderr, "%s exports no mexFunction\n", VELQUIN_MODULE_PATH);
    abort();
  }
  return reinterpret_cast<standin::Gateway>(entry);
}
