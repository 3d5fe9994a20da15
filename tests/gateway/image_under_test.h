// The module under test as the host loaded it (loaded_gateway*.cpp), for
// tests that look inside it: where its image lies, how to write into it,
// and the record of the CPU's features it reads, with what that record
// gives on this host.
#ifndef VELQUIN_TESTS_IMAGE_UNDER_TEST_H
#define VELQUIN_TESTS_IMAGE_UNDER_TEST_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "kernel_path_probe.h"
#include "velquin/kernel_paths.h"

// Each readable part of the module's image; the module is loaded first.
std::vector<testing_support::ImageRegion> imageUnderTest();

// Makes `bytes` at `address`, inside that image, writable.
bool makeImageWritable(uint8_t* address, size_t bytes);

// What the module's record gives here, as far as this host knows without
// reading that record: for a module that reads the compiler runtime's,
// what CPUID and XGETBV say (the runtime fills its record from them); for
// a macOS bundle, what the stand-in's sysctlbyname answers it.
uint32_t featuresRecordedForModule();

#endif
