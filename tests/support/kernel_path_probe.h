// Which kernel path a loaded module takes for a stack, seen from outside
// it. Every path gives the same bits, so the result cannot tell; instead
// the module's own list of paths is found in its image (the KernelPath
// records, by their names, required features and entries) and each path's
// stack entry is replaced with a marker that writes the path's place in
// that list to the first element of the output. A call on a stack then
// returns, in Y(1), the path the module's dispatcher chose, from the
// record of the CPU's features that the module itself reads.
//
// The module's list must hold exactly the paths of this program's list:
// both are built from the same kernel for the same CPU family.
#ifndef VELQUIN_TESTS_KERNEL_PATH_PROBE_H
#define VELQUIN_TESTS_KERNEL_PATH_PROBE_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "velquin/kernel_paths.h"

#if defined(__linux__)
#include <limits.h>
#include <link.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace testing_support {

// A readable part of a module's image, as it lies in this process.
struct ImageRegion {
  uint8_t* begin;
  size_t bytes;
};

using StackEntry = bool (*)(velquin::MatrixFunction function, const double* input,
                            double* output, uint64_t blockCount);

// The module's record of one path: which of this program's paths it is,
// and where the module keeps its stack entry.
struct ModulePath {
  const velquin::KernelPath* path;
  uint8_t* entry;  // the module's KernelPath::stack
  StackEntry original;
};

// Writes the place of its path in this program's list, plus one, where
// the path would write its first result.
template <size_t place>
bool markPath(velquin::MatrixFunction, const double*, double* output, uint64_t) {
  output[0] = static_cast<double>(place + 1);
  return true;
}
constexpr StackEntry pathMarkers[] = {markPath<0>, markPath<1>, markPath<2>, markPath<3>,
                                      markPath<4>, markPath<5>};

// Bytes of the image, read one by one: the scan reads between the module's
// variables too, where AddressSanitizer has poisoned a sanitized module's
// memory, and a copy it intercepts would report that.
#if defined(__clang__) || defined(__GNUC__)
__attribute__((no_sanitize_address))
#endif
inline void copyFromImage(void* to, const uint8_t* from, size_t bytes) {
  const volatile uint8_t* source = from;
  uint8_t* target = static_cast<uint8_t*>(to);
  for (size_t i = 0; i < bytes; ++i) target[i] = source[i];
}

inline bool holds(const std::vector<ImageRegion>& image, uintptr_t address, size_t bytes) {
  for (const ImageRegion& region : image) {
    const uintptr_t begin = reinterpret_cast<uintptr_t>(region.begin);
    if (address >= begin && address - begin <= region.bytes && region.bytes - (address - begin) >= bytes)
      return true;
  }
  return false;
}

// Every KernelPath of the image, matched by name and required features to
// this program's paths, its entries pointing into the image. Empty with
// `why` set unless each of this program's paths is found exactly once.
inline std::vector<ModulePath> findModulePaths(const std::vector<ImageRegion>& image,
                                               std::string& why) {
  std::vector<ModulePath> found;
  for (const velquin::KernelPath* path : velquin::allKernelPaths()) {
    const size_t nameBytes = strlen(path->name) + 1;
    std::vector<ModulePath> matches;
    for (const ImageRegion& region : image) {
      for (size_t offset = 0; offset + sizeof(velquin::KernelPath) <= region.bytes;
           offset += alignof(velquin::KernelPath)) {
        velquin::KernelPath record;
        copyFromImage(&record, region.begin + offset, sizeof record);
        const uintptr_t name = reinterpret_cast<uintptr_t>(record.name);
        if (record.requiredFeatures != path->requiredFeatures || !holds(image, name, nameBytes))
          continue;
        std::vector<char> recordName(nameBytes);
        copyFromImage(recordName.data(), reinterpret_cast<const uint8_t*>(record.name), nameBytes);
        if (memcmp(recordName.data(), path->name, nameBytes) != 0 ||
            !holds(image, reinterpret_cast<uintptr_t>(record.stack), 1) ||
            !holds(image, reinterpret_cast<uintptr_t>(record.evaluate), 1))
          continue;
        matches.push_back({path, region.begin + offset + offsetof(velquin::KernelPath, stack),
                           record.stack});
      }
    }
    if (matches.size() != 1) {
      why = "the module holds " + std::to_string(matches.size()) + " records of the " +
            path->name + " path, not one";
      return {};
    }
    found.push_back(matches.front());
  }
  return found;
}

inline void setEntry(const ModulePath& path, StackEntry entry) {
  memcpy(path.entry, &entry, sizeof entry);
}

// The path of this program's list that a first result marks, or null.
inline const velquin::KernelPath* markedPath(double firstResult) {
  const velquin::KernelPathList paths = velquin::allKernelPaths();
  for (size_t place = 0; place < paths.count; ++place)
    if (firstResult == static_cast<double>(place + 1)) return paths.first[place];
  return nullptr;
}

// Calls the module under test on a stack of `blocks` identity blocks and
// returns the first element of its result.
using FirstResultOf = std::function<double(uint64_t blocks)>;

// Makes `bytes` at `address`, inside the module's image, writable.
using MakeWritable = std::function<bool(uint8_t* address, size_t bytes)>;

// The module's choice of path for stacks of each size around the
// thresholds, against the choice of this program's kernel for the
// module's record giving `features`; with `widest`, the path for the
// largest stack must be that one too (an emulated CPU's). Prints a line
// for each size and returns whether every one agreed. The module's entries
// are restored afterwards.
inline bool moduleTakesExpectedPaths(const char* module, const std::vector<ImageRegion>& image,
                                     const MakeWritable& makeWritable,
                                     velquin::FeatureRecord record, uint32_t features,
                                     const char* widest, const FirstResultOf& firstResultOf) {
  if (image.empty()) {
    printf("FAIL %s: not found loaded in this process\n", module);
    return false;
  }
  std::string why;
  const std::vector<ModulePath> paths = findModulePaths(image, why);
  if (paths.empty()) {
    printf("FAIL %s: %s\n", module, why.c_str());
    return false;
  }
  if (paths.size() > sizeof pathMarkers / sizeof pathMarkers[0]) {
    printf("FAIL %s: more paths than markers\n", module);
    return false;
  }
  const velquin::KernelPathList programPaths = velquin::allKernelPaths();
  for (const ModulePath& path : paths) {
    if (!makeWritable(path.entry, sizeof(StackEntry))) {
      printf("FAIL %s: cannot write the %s path's entry\n", module, path.path->name);
      return false;
    }
    size_t place = 0;
    while (programPaths.first[place] != path.path) ++place;
    setEntry(path, pathMarkers[place]);
  }
  bool agreed = true;
  const uint64_t sizes[] = {1, 2, 3, 4, 5, 8, 9, 16, 64, 255, 256, 1023, 1024, 2048};
  for (uint64_t blocks : sizes) {
    const double firstResult = firstResultOf(blocks);
    const velquin::KernelPath* taken = markedPath(firstResult);
    const velquin::KernelPath& expected = velquin::chooseKernelPath(blocks, record, features);
    const bool right = taken == &expected;
    agreed = agreed && right;
    printf("%s %s, %llu blocks: %s", right ? "ok" : "FAIL", module,
           static_cast<unsigned long long>(blocks), taken != nullptr ? taken->name : "no path");
    if (!right) printf(", expected %s", expected.name);
    if (taken == nullptr) printf(" (its first result was %g, not a mark)", firstResult);
    printf("\n");
  }
  const uint64_t largestSize = sizes[sizeof sizes / sizeof sizes[0] - 1];
  const velquin::KernelPath& largest = velquin::chooseKernelPath(largestSize, record, features);
  if (widest != nullptr && strcmp(largest.name, widest) != 0) {
    printf("FAIL %s: this CPU's widest path is %s, not %s as its model has\n", module,
           largest.name, widest);
    agreed = false;
  }
  for (const ModulePath& path : paths) setEntry(path, path.original);
  return agreed;
}

// What CPUID and XGETBV say this CPU and OS let a program use, read here:
// what the compiler runtime's record must give, which it fills from them.
inline uint32_t featuresCpuidReports() {
#if defined(__x86_64__) || defined(_M_X64)
  return velquin::usableCpuFeatures(velquin::readCpuReport());
#else
  return 0;
#endif
}

#if defined(__linux__)

// The readable segments of the loaded shared object whose file is `path`.
inline std::vector<ImageRegion> sharedObjectImage(const char* path) {
  struct Search {
    char file[PATH_MAX];
    std::vector<ImageRegion> image;
  } search;
  if (realpath(path, search.file) == nullptr) return {};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        Search& search = *static_cast<Search*>(data);
        char file[PATH_MAX];
        if (info->dlpi_name == nullptr || realpath(info->dlpi_name, file) == nullptr ||
            strcmp(file, search.file) != 0)
          return 0;
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& segment = info->dlpi_phdr[i];
          if (segment.p_type == PT_LOAD && (segment.p_flags & PF_R) != 0)
            search.image.push_back({reinterpret_cast<uint8_t*>(info->dlpi_addr + segment.p_vaddr),
                                    segment.p_memsz});
        }
        return 1;
      },
      &search);
  return search.image;
}

// Makes the pages that hold `bytes` at `address` readable and writable
// (they stay so).
inline bool makePagesWritable(uint8_t* address, size_t bytes) {
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t begin = reinterpret_cast<uintptr_t>(address) / page * page;
  const uintptr_t end = (reinterpret_cast<uintptr_t>(address) + bytes + page - 1) / page * page;
  return mprotect(reinterpret_cast<void*>(begin), end - begin, PROT_READ | PROT_WRITE) == 0;
}

#endif  // __linux__

}  // namespace testing_support

#endif  // VELQUIN_TESTS_KERNEL_PATH_PROBE_H
