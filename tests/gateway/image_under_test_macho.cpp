// The macOS bundle under test (loaded_gateway_macho.cpp), as the Mach-O
// loader mapped it, and what the stand-in's sysctlbyname answers it.
#include "bundle_under_test.h"
#include "image_under_test.h"
#include "macho_format.h"

std::vector<testing_support::ImageRegion> imageUnderTest() {
  std::vector<testing_support::ImageRegion> image;
  for (const macho::MappedSegment& segment : bundleUnderTest().image.segments)
    if ((segment.protection & macho::kProtectRead) != 0)
      image.push_back({segment.begin, segment.bytes});
  return image;
}

bool makeImageWritable(uint8_t* address, size_t bytes) {
  return testing_support::makePagesWritable(address, bytes);
}

// hw.optional.avx2_0 is this CPU's; hw.optional.avx512f as the test asks.
uint32_t featuresRecordedForModule() {
  const uint32_t cpu = testing_support::featuresCpuidReports();
  switch (avx512fAnswerUnderTest()) {
    case standin::Avx512fAnswer::ThisCpu: return cpu;
    case standin::Avx512fAnswer::Usable: return cpu | velquin::cpuFeatureAvx512f;
    case standin::Avx512fAnswer::NotUsable:
    case standin::Avx512fAnswer::Absent: return cpu & ~uint32_t{velquin::cpuFeatureAvx512f};
  }
  return cpu;
}
