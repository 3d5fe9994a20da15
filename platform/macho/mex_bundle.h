// A macOS MEX bundle run by the stand-in platform: mapped by the Mach-O
// loader with its imports bound to the stand-in's libmx and libmex and to
// the few libSystem symbols it uses, and its mexFunction called the way the
// platform calls a module it cannot unwind through.
#ifndef VELQUIN_MEX_BUNDLE_H
#define VELQUIN_MEX_BUNDLE_H

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "macho_image.h"
#include "stand_in_host.h"

namespace standin {

struct MexBundle {
  macho::MappedImage image;
  Gateway mexFunction = nullptr;
  // libSystem's ___stack_chk_guard for this bundle, and the value it was
  // given, which every call must leave in place.
  std::unique_ptr<uintptr_t> stackGuard;
  uintptr_t stackGuardValue = 0;
};

struct MexBundleLoad {
  std::string refusal;  // why it was not loaded; empty when it was
  MexBundle bundle;
};

// What the stand-in's sysctlbyname answers for hw.optional.avx512f: what
// macOS would on this CPU (whether this CPU and OS let a program use
// AVX-512F), or otherwise, for tests of a bundle's reading of that record:
// usable, not usable, or a name this macOS does not know.
enum class Avx512fAnswer { ThisCpu, Usable, NotUsable, Absent };

// Reads and maps the bundle at `path`. It may load libmx, libmex, libmat,
// libSystem and Cocoa (by the install names the macOS link stubs give
// them), and bind only the stand-in's libmx and libmex operations and of
// libSystem the stack guard, its failure handler, sysctlbyname (which
// answers hw.optional.avx1_0, avx2_0 and avx512f from this CPU, the last
// as `avx512f` says, and knows no other name) and dyld_stub_binder (bound
// to a function that fails loudly: every lazy binding is applied at load).
MexBundleLoad loadMexBundle(const std::string& path,
                            Avx512fAnswer avx512f = Avx512fAnswer::ThisCpu);
// The same, from the bundle's bytes.
MexBundleLoad loadMexBundle(const std::vector<uint8_t>& file,
                            Avx512fAnswer avx512f = Avx512fAnswer::ThisCpu);

void unloadMexBundle(MexBundle& bundle);

// The bundle's mexFunction inside the call in progress (a Gateway that
// callGateway runs calls this), by callGuardedWithoutUnwinding. Afterwards,
// error or not, the floating-point control state (MXCSR and the x87
// control word, or FPCR) and the stack guard must be as they were before;
// a change ends the process with a report.
void callMexBundle(const MexBundle& bundle, int nlhs, mxArray* plhs[], int nrhs,
                   const mxArray* prhs[]);

}  // namespace standin

#endif  // VELQUIN_MEX_BUNDLE_H
