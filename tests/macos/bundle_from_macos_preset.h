// The bundles that the Linux builds run are made by a macOS preset
// (VELQUIN_BUNDLE_PRESET), not by the build under test, so a Linux preset
// built and tested on its own may find none in dist/. A program that needs
// the bundle then ends before it reads it, with the status that ctest
// reports as skipped (VELQUIN_SKIPPED_STATUS), and says which preset builds
// it. scripts/test.sh builds every preset first and sets
// VELQUIN_REQUIRE_EVERY_MODULE: there an absent bundle is a failure.
#ifndef VELQUIN_TESTS_BUNDLE_FROM_MACOS_PRESET_H
#define VELQUIN_TESTS_BUNDLE_FROM_MACOS_PRESET_H

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

inline void skipWhileBundleAbsent() {
  if (access(VELQUIN_MODULE_PATH, F_OK) == 0) return;
  const bool required = getenv("VELQUIN_REQUIRE_EVERY_MODULE") != nullptr;
  fprintf(stderr, "%s: %s, absent: the %s preset builds it\n",
          required ? "FAIL" : "SKIP", VELQUIN_MODULE_PATH, VELQUIN_BUNDLE_PRESET);
  exit(required ? EXIT_FAILURE : VELQUIN_SKIPPED_STATUS);
}

#endif
