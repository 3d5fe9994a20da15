// The list of the kernel's instruction-set paths: the one place a path is
// named. A new path is its bindings (<isa>_lanes.h), the source that
// compiles them for its instruction set (<isa>_path.cpp, which defines its
// entry), and two lines here: its declaration and its place in the list.
// A path that needs a CPU feature the choice does not read yet also needs
// that feature's bit (kernel_paths.h) and its reading from each record
// (kernel_dispatch.cpp).
#include "kernel_internal.h"

namespace velquin {

extern const KernelPath portablePath;
#if VELQUIN_X86_64
extern const KernelPath sse2Path, avx2Path, avx512fPath;
#endif
#if VELQUIN_AARCH64
extern const KernelPath neonPath;
#endif

namespace {

// Narrowest first: the choice takes the last one the CPU can run.
const KernelPath* const pathList[] = {
    &portablePath,
#if VELQUIN_X86_64
    &sse2Path,
    &avx2Path,
    &avx512fPath,
#endif
#if VELQUIN_AARCH64
    &neonPath,
#endif
};

bool runsWith(const KernelPath& path, uint32_t features) {
  return (path.requiredFeatures & ~features) == 0;
}

}  // namespace

KernelPathList allKernelPaths() { return {pathList, sizeof pathList / sizeof pathList[0]}; }

const KernelPath& fastestKernelPath(uint64_t blockCount, uint32_t features) {
  const KernelPath* fastest = pathList[0];
  for (const KernelPath* path : pathList) {
    if (runsWith(*path, features) && blockCount >= path->smallestStack) fastest = path;
  }
  return *fastest;
}

bool kernelPathSupported(const KernelPath& path) { return runsWith(path, hostCpuFeatures()); }

}  // namespace velquin
