// Loads the built macOS bundle by its path with the stand-in platform's
// Mach-O loader, once, as the platform keeps a MEX file loaded, and gives a
// gateway that calls its mexFunction the way the platform calls a module it
// cannot unwind through (standin::callMexBundle).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <utility>

#include "bundle_from_macos_preset.h"
#include "bundle_under_test.h"
#include "gateway_under_test.h"
#include "mex_bundle.h"

namespace {

standin::MexBundle loadOrAbort() {
  skipWhileBundleAbsent();
  standin::MexBundleLoad load =
      standin::loadMexBundle(VELQUIN_MODULE_PATH, avx512fAnswerUnderTest());
  if (!load.refusal.empty()) {
    fprintf(stderr, "%s: %s\n", VELQUIN_MODULE_PATH, load.refusal.c_str());
    abort();
  }
  return std::move(load.bundle);
}

void bundleGateway(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  standin::callMexBundle(bundleUnderTest(), nlhs, plhs, nrhs, prhs);
}

}  // namespace

standin::Avx512fAnswer avx512fAnswerUnderTest() {
  const char* asked = getenv("VELQUIN_MACOS_AVX512F");
  if (asked == nullptr) return standin::Avx512fAnswer::ThisCpu;
  const struct {
    const char* name;
    standin::Avx512fAnswer answer;
  } answers[] = {{"usable", standin::Avx512fAnswer::Usable},
                 {"unusable", standin::Avx512fAnswer::NotUsable},
                 {"absent", standin::Avx512fAnswer::Absent}};
  for (const auto& answer : answers)
    if (strcmp(asked, answer.name) == 0) return answer.answer;
  fprintf(stderr, "VELQUIN_MACOS_AVX512F=%s: not usable, unusable or absent\n", asked);
  abort();
}

const standin::MexBundle& bundleUnderTest() {
  static const standin::MexBundle bundle = loadOrAbort();
  return bundle;
}

standin::Gateway gatewayUnderTest() {
  bundleUnderTest();
  return bundleGateway;
}
