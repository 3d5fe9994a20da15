// The macOS bundle under test as loaded_gateway_macho.cpp loaded it, and
// what the stand-in's sysctlbyname answers it for AVX-512F: as
// VELQUIN_MACOS_AVX512F says (usable, unusable or absent), for tests of
// how the bundle reads macOS's record; where it is unset, what macOS
// would answer on this CPU.
#ifndef VELQUIN_TESTS_BUNDLE_UNDER_TEST_H
#define VELQUIN_TESTS_BUNDLE_UNDER_TEST_H

#include "mex_bundle.h"

const standin::MexBundle& bundleUnderTest();

standin::Avx512fAnswer avx512fAnswerUnderTest();

#endif
