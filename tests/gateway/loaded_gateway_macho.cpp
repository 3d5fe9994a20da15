// Loads the built macOS bundle by its path with the stand-in platform's
// Mach-O loader, once, as the platform keeps a MEX file loaded, and gives a
// gateway that calls its mexFunction the way the platform calls a module it
// cannot unwind through (standin::callMexBundle).
#include <stdio.h>
#include <stdlib.h>

#include <utility>

#include "bundle_from_macos_preset.h"
#include "gateway_under_test.h"
#include "mex_bundle.h"

namespace {

standin::MexBundle loadOrAbort() {
  skipWhileBundleAbsent();
  standin::MexBundleLoad load = standin::loadMexBundle(VELQUIN_MODULE_PATH);
  if (!load.refusal.empty()) {
    fprintf(stderr, "%s: %s\n", VELQUIN_MODULE_PATH, load.refusal.c_str());
    abort();
  }
  return std::move(load.bundle);
}

const standin::MexBundle& loadedBundle() {
  static const standin::MexBundle bundle = loadOrAbort();
  return bundle;
}

void bundleGateway(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  standin::callMexBundle(loadedBundle(), nlhs, plhs, nrhs, prhs);
}

}  // namespace

standin::Gateway gatewayUnderTest() {
  loadedBundle();
  return bundleGateway;
}
