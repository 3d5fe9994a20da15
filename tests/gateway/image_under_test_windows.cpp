// The Windows module under test (loaded_gateway_windows.cpp), as
// LoadLibrary mapped it: its sections, from its PE headers.
#include <windows.h>

#include "gateway_under_test.h"
#include "image_under_test.h"

std::vector<testing_support::ImageRegion> imageUnderTest() {
  HMODULE module = nullptr;
  // The gateway's own address identifies the module, so calling gatewayUnderTest() here also loads
  // it first. The reference count stays unchanged, so no FreeLibrary is owed.
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCSTR>(gatewayUnderTest()), &module))
    return {};
  // An HMODULE is the address the image is mapped at, so header offsets and section RVAs add
  // straight onto it.
  uint8_t* base = reinterpret_cast<uint8_t*>(module);
  const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const IMAGE_NT_HEADERS64* headers =
      reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
  const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(headers);
  std::vector<testing_support::ImageRegion> image;
  for (WORD i = 0; i < headers->FileHeader.NumberOfSections; ++i, ++section) {
    // A scan of an unreadable section would fault, so those are left out.
    if ((section->Characteristics & IMAGE_SCN_MEM_READ) != 0)
      image.push_back({base + section->VirtualAddress, section->Misc.VirtualSize});
  }
  return image;
}

bool makeImageWritable(uint8_t* address, size_t bytes) {
  // VirtualProtect fails without somewhere to store the old protection. The change covers whole
  // pages and drops execute permission from them.
  DWORD previous;
  return VirtualProtect(address, bytes, PAGE_READWRITE, &previous) != 0;
}

uint32_t featuresRecordedForModule() { return testing_support::featuresCpuidReports(); }
