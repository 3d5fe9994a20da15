// Maps a 64-bit Mach-O bundle into this Linux process the way dyld would
// for a bundle of the same CPU: every segment at its place in one
// reservation with its protections, the rebase applied for the address the
// image got, and every bind and lazy bind applied at once, each import taken
// from the library that the image names for it (two-level namespace). It
// runs no code of the image (a bundle with initializers is refused) and
// finds one exported symbol through the export trie.
//
// It handles what the MEX bundles built here hold and refuses, with a
// reason, every image that asks for more: another CPU or file type, a
// library it was not given, a symbol that library lacks, a flat, weak or
// self lookup, thread-local storage, chained fixups, an opcode or load
// command it does not know. A refusal is the signal that a new toolchain
// made something the loader would otherwise run wrong.
#ifndef VELQUIN_MACHO_IMAGE_H
#define VELQUIN_MACHO_IMAGE_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace macho {

// A library that the image may load: its install name, as the image's load
// command gives it, and what it exports by Mach-O symbol name ("_mxGetPr").
struct LibraryExport {
  std::string symbol;
  const void* address;
};
struct ProvidedLibrary {
  std::string installName;
  std::vector<LibraryExport> exports;
};

// A segment as mapped, with the Mach-O protections it keeps after the
// fixups (kProtectRead, ...).
struct MappedSegment {
  std::string name;
  uint8_t* begin;
  size_t bytes;
  uint32_t protection;
};

// The image as mapped: one reservation holding every segment.
struct MappedImage {
  uint8_t* reservation = nullptr;
  size_t reservationBytes = 0;
  const uint8_t* header = nullptr;  // the Mach-O header; exports count from it
  std::vector<MappedSegment> segments;
};

struct ImageLoad {
  std::string refusal;  // why the image was not mapped; empty when it was
  MappedImage image;
  const void* entry = nullptr;  // the exported symbol asked for
};

// Maps the image held in `file`, with imports bound from `libraries`, and
// finds `entrySymbol` among its exports.
ImageLoad mapBundle(const std::vector<uint8_t>& file,
                    const std::vector<ProvidedLibrary>& libraries,
                    const std::string& entrySymbol);

void unmapImage(const MappedImage& image);

}  // namespace macho

#endif  // VELQUIN_MACHO_IMAGE_H
