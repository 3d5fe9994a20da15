// Whether this CPU, perhaps an emulated one, takes the named kernel path
// for a stack large enough to read the CPU's features (the widest path it
// supports), so that a test of that path through a module is reported as
// skipped, not as passed, where the CPU takes another. This program reads
// the compiler runtime's record; a bundle reads macOS's, which the
// stand-in's sysctlbyname answers from the same record (and the bundle's
// kernel_path tests check it follows it).
//
// Usage: kernel_path_check PATH   (a name from the kernel's list of paths)
// Exit status 0 when it does, VELQUIN_SKIPPED_STATUS (skipped) when it
// does not.
#include <stdio.h>
#include <string.h>

#include "velquin/kernel_paths.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s PATH\n", argv[0]);
    return 2;
  }
  // The list runs narrowest first: the last path supported is the choice.
  const velquin::KernelPath* chosen = nullptr;
  for (const velquin::KernelPath* path : velquin::allKernelPaths()) {
    if (velquin::kernelPathSupported(*path)) chosen = path;
  }
  if (chosen == nullptr) return 2;
  if (strcmp(chosen->name, argv[1]) == 0) {
    printf("this CPU takes the %s path\n", chosen->name);
    return 0;
  }
  printf("SKIP: this CPU takes the %s path, not %s\n", chosen->name, argv[1]);
  return VELQUIN_SKIPPED_STATUS;
}
