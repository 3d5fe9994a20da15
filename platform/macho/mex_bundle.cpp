// The libraries a MEX bundle loads, as the stand-in platform provides them
// to the Mach-O loader, and the call of a loaded bundle's gateway.
#include "mex_bundle.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform_exports.h"

namespace standin {
namespace {

// Any value serves; a low zero byte, as the C libraries give theirs, stops
// a string copy from reproducing it.
constexpr uintptr_t kStackGuardValue = 0x5eb1c9d2e3f40700u;

[[noreturn]] void report(const char* what) {
  fprintf(stderr, "stand-in platform: %s\n", what);
  abort();
}

// libSystem's handler, reached when a frame's copy of the guard changed.
[[noreturn]] void stackGuardFailed() {
  report("the module's stack protector found a frame overwritten (___stack_chk_fail)");
}

// Reached only through a lazy binding left unapplied; the loader applies
// every one at load, so this is a loader fault.
[[noreturn]] void lazyBindingReached() {
  report("the module reached dyld_stub_binder: a lazy binding was left unapplied");
}

// The hw.optional value `name` as macOS gives it on this CPU: 1 where the
// CPU has the feature and the OS saves its registers, else 0; false for a
// name it does not know.
bool hwOptional(const char* name, Avx512fAnswer avx512f, int& value) {
#if defined(__x86_64__)
  if (strcmp(name, "hw.optional.avx1_0") == 0) {
    value = __builtin_cpu_supports("avx") ? 1 : 0;
    return true;
  }
  if (strcmp(name, "hw.optional.avx2_0") == 0) {
    value = __builtin_cpu_supports("avx2") ? 1 : 0;
    return true;
  }
  if (strcmp(name, "hw.optional.avx512f") == 0) {
    switch (avx512f) {
      case Avx512fAnswer::ThisCpu: value = __builtin_cpu_supports("avx512f") ? 1 : 0; return true;
      case Avx512fAnswer::Usable: value = 1; return true;
      case Avx512fAnswer::NotUsable: value = 0; return true;
      case Avx512fAnswer::Absent: return false;
    }
  }
#else  // an arm64 bundle has its features by its CPU family
  (void)name, (void)avx512f, (void)value;
#endif
  return false;
}

// libSystem's sysctlbyname, for reading only: 0 with the value, or -1 for
// a name it does not know (macOS also sets errno to ENOENT, which no
// bundle here reads), a buffer too small or a new value.
template <Avx512fAnswer avx512f>
int answerSysctlByName(const char* name, void* value, size_t* valueBytes, void* newValue,
                       size_t newValueBytes) {
  int answer = 0;
  if (newValue != nullptr || newValueBytes != 0 || !hwOptional(name, avx512f, answer)) return -1;
  if (value != nullptr) {
    if (*valueBytes < sizeof answer) return -1;
    memcpy(value, &answer, sizeof answer);
  }
  *valueBytes = sizeof answer;
  return 0;
}

template <typename Function>
const void* addressOf(Function* function) {
  return reinterpret_cast<const void*>(function);
}

const void* sysctlbynameAnswering(Avx512fAnswer avx512f) {
  switch (avx512f) {
    case Avx512fAnswer::ThisCpu: return addressOf(answerSysctlByName<Avx512fAnswer::ThisCpu>);
    case Avx512fAnswer::Usable: return addressOf(answerSysctlByName<Avx512fAnswer::Usable>);
    case Avx512fAnswer::NotUsable: return addressOf(answerSysctlByName<Avx512fAnswer::NotUsable>);
    case Avx512fAnswer::Absent: return addressOf(answerSysctlByName<Avx512fAnswer::Absent>);
  }
  return nullptr;
}

std::vector<macho::ProvidedLibrary> providedLibraries(const uintptr_t* stackGuard,
                                                      Avx512fAnswer avx512f) {
  std::vector<macho::ProvidedLibrary> libraries = standInLibraries();
  libraries.push_back({"/usr/lib/libSystem.B.dylib",
                       {{"___stack_chk_guard", stackGuard},
                        {"___stack_chk_fail", addressOf(stackGuardFailed)},
                        {"_sysctlbyname", sysctlbynameAnswering(avx512f)},
                        {"dyld_stub_binder", addressOf(lazyBindingReached)}}});
  // Loaded by every macOS MEX module; velquin binds nothing from them.
  libraries.push_back({"@rpath/libmat.dylib", {}});
  libraries.push_back({"/System/Library/Frameworks/Cocoa.framework/Versions/A/Cocoa", {}});
  return libraries;
}

bool readFile(const std::string& path, std::vector<uint8_t>& bytes) {
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  uint8_t buffer[65536];
  size_t count;
  while ((count = fread(buffer, 1, sizeof buffer, file)) > 0)
    bytes.insert(bytes.end(), buffer, buffer + count);
  const bool complete = ferror(file) == 0;
  fclose(file);
  return complete;
}

// The state a callee must preserve: MXCSR's control bits (its six
// exception flags are the caller's) and the x87 control word, or FPCR.
uint64_t floatingPointControl() {
#if defined(__x86_64__)
  uint32_t mxcsr;
  uint16_t x87;
  __asm__ __volatile__("stmxcsr %0" : "=m"(mxcsr));
  __asm__ __volatile__("fnstcw %0" : "=m"(x87));
  return (uint64_t{x87} << 32) | (mxcsr & ~uint32_t{0x3F});
#elif defined(__aarch64__)
  uint64_t fpcr;
  __asm__ __volatile__("mrs %0, fpcr" : "=r"(fpcr));
  return fpcr;
#endif
}

void requireLeftIntact(const MexBundle& bundle, uint64_t controlBefore) {
  const uint64_t controlAfter = floatingPointControl();
  if (controlAfter != controlBefore) {
    fprintf(stderr,
            "stand-in platform: the module changed the floating-point control state from "
            "0x%llx to 0x%llx\n",
            static_cast<unsigned long long>(controlBefore),
            static_cast<unsigned long long>(controlAfter));
    abort();
  }
  if (*bundle.stackGuard != bundle.stackGuardValue)
    report("the module overwrote the stack guard ___stack_chk_guard");
}

}  // namespace

MexBundleLoad loadMexBundle(const std::string& path, Avx512fAnswer avx512f) {
  std::vector<uint8_t> file;
  if (!readFile(path, file)) {
    MexBundleLoad load;
    load.refusal = "cannot read " + path;
    return load;
  }
  return loadMexBundle(file, avx512f);
}

MexBundleLoad loadMexBundle(const std::vector<uint8_t>& file, Avx512fAnswer avx512f) {
  MexBundleLoad load;
  load.bundle.stackGuard = std::make_unique<uintptr_t>(kStackGuardValue);
  load.bundle.stackGuardValue = kStackGuardValue;
  const macho::ImageLoad image =
      macho::mapBundle(file, providedLibraries(load.bundle.stackGuard.get(), avx512f),
                        "_mexFunction");
  if (!image.refusal.empty()) {
    load.refusal = image.refusal;
    load.bundle = MexBundle{};
    return load;
  }
  load.bundle.image = image.image;
  load.bundle.mexFunction = reinterpret_cast<Gateway>(const_cast<void*>(image.entry));
  return load;
}

void unloadMexBundle(MexBundle& bundle) {
  macho::unmapImage(bundle.image);
  bundle = MexBundle{};
}

void callMexBundle(const MexBundle& bundle, int nlhs, mxArray* plhs[], int nrhs,
                   const mxArray* prhs[]) {
  const uint64_t controlBefore = floatingPointControl();
  try {
    callGuardedWithoutUnwinding(bundle.mexFunction, nlhs, plhs, nrhs, prhs);
  } catch (...) {  // the error that ended the call, raised again in this frame
    requireLeftIntact(bundle, controlBefore);
    throw;
  }
  requireLeftIntact(bundle, controlBefore);
}

}  // namespace standin
