// The Linux module under test (loaded_gateway.cpp), as dlopen mapped it.
#include "gateway_under_test.h"
#include "image_under_test.h"

std::vector<testing_support::ImageRegion> imageUnderTest() {
  gatewayUnderTest();
  return testing_support::sharedObjectImage(VELQUIN_MODULE_PATH);
}

bool makeImageWritable(uint8_t* address, size_t bytes) {
  return testing_support::makePagesWritable(address, bytes);
}

uint32_t featuresRecordedForModule() { return testing_support::featuresCpuidReports(); }
