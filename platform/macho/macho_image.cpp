// The Mach-O bundle loader: reads the header and load commands, checks
// every part against what it can handle, maps the segments, applies the
// rebase and bind streams of LC_DYLD_INFO and walks the export trie.
//
// The file is read through bounds-checked helpers only: an offset, a count
// or a string that leaves its range is a refusal, never a read outside it.
#include "macho_image.h"

#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

#include "macho_format.h"

namespace macho {
namespace {

#if defined(__x86_64__)
constexpr uint32_t kHostCpuType = kCpuTypeX86_64;
constexpr uint32_t kHostCpuSubtype = kCpuSubtypeX86_64All;
#elif defined(__aarch64__)
constexpr uint32_t kHostCpuType = kCpuTypeArm64;
constexpr uint32_t kHostCpuSubtype = kCpuSubtypeArm64All;
#else
#error "the Mach-O loader maps images of its own CPU: x86-64 or arm64"
#endif

// Larger than any MEX bundle by far; a bigger span is a damaged file.
constexpr uint64_t kLargestSpan = uint64_t{1} << 30;

struct Refusal {
  std::string reason;
};

[[noreturn]] void refuse(const std::string& reason) { throw Refusal{reason}; }

std::string hex(uint64_t value) {
  char text[24];
  snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

std::string cpuName(uint32_t cpuType) {
  if (cpuType == kCpuTypeX86_64) return "x86-64";
  if (cpuType == kCpuTypeArm64) return "arm64";
  return "CPU type " + hex(cpuType);
}

// A part of the file, read from `next` on; every read stays inside it.
struct Bytes {
  const uint8_t* next;
  const uint8_t* end;
  const char* what;  // named in refusals
};

Bytes fileBytes(const std::vector<uint8_t>& file, uint64_t offset, uint64_t count,
                const char* what) {
  if (offset > file.size() || count > file.size() - offset)
    refuse("the file ends inside " + std::string(what));
  return Bytes{file.data() + offset, file.data() + offset + count, what};
}

template <typename Record>
Record readRecord(Bytes& bytes) {
  if (static_cast<size_t>(bytes.end - bytes.next) < sizeof(Record))
    refuse(std::string(bytes.what) + " is cut short");
  Record record;
  memcpy(&record, bytes.next, sizeof record);
  bytes.next += sizeof record;
  return record;
}

uint8_t readByte(Bytes& bytes) { return readRecord<uint8_t>(bytes); }

uint64_t readUleb(Bytes& bytes) {
  uint64_t value = 0;
  for (unsigned shift = 0;; shift += 7) {
    const uint8_t byte = readByte(bytes);
    if (shift >= 64 || (shift == 63 && (byte & 0x7E) != 0))
      refuse(std::string(bytes.what) + " holds a number wider than 64 bits");
    value |= static_cast<uint64_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) return value;
  }
}

int64_t readSleb(Bytes& bytes) {
  uint64_t value = 0;
  unsigned shift = 0;
  uint8_t byte;
  do {
    byte = readByte(bytes);
    if (shift >= 64) refuse(std::string(bytes.what) + " holds a number wider than 64 bits");
    value |= static_cast<uint64_t>(byte & 0x7F) << shift;
    shift += 7;
  } while ((byte & 0x80) != 0);
  if (shift < 64 && (byte & 0x40) != 0) value |= ~uint64_t{0} << shift;
  return static_cast<int64_t>(value);
}

std::string readString(Bytes& bytes) {
  const uint8_t* nul = std::find(bytes.next, bytes.end, uint8_t{0});
  if (nul == bytes.end) refuse(std::string(bytes.what) + " holds an unterminated string");
  std::string text(reinterpret_cast<const char*>(bytes.next), nul - bytes.next);
  bytes.next = nul + 1;
  return text;
}

std::string nameOf(const char (&field)[16]) { return std::string(field, strnlen(field, 16)); }

struct Segment {
  Segment64 command;
  std::string name;
};

// What the load commands say.
struct Layout {
  std::vector<Segment> segments;              // in load-command order
  std::vector<std::string> libraries;         // install names, ordinal 1 first
  DyldInfo dyldInfo{};
  bool hasDyldInfo = false;
};

void checkHeader(const Header64& header) {
  if (header.magic == kUniversalMagic || header.magic == __builtin_bswap32(kUniversalMagic))
    refuse("a universal file: give the loader the slice of one CPU");
  if (header.magic != kMagic64) refuse("not a 64-bit little-endian Mach-O file");
  if (header.cpuType != kHostCpuType)
    refuse("built for " + cpuName(header.cpuType) + "; this process runs " +
           cpuName(kHostCpuType));
  if ((header.cpuSubtype & kCpuSubtypeMask) != kHostCpuSubtype)
    refuse("CPU subtype " + hex(header.cpuSubtype & kCpuSubtypeMask) + " of " +
           cpuName(header.cpuType) + " is not the plain one");
  if (header.fileType != kFileTypeBundle)
    refuse("file type " + std::to_string(header.fileType) + ", not a bundle (8)");
  if ((header.flags & kFlagThreadLocalDescriptors) != 0) refuse("holds thread-local variables");
  if ((header.flags & kFlagTwoLevelNamespace) == 0 || (header.flags & kFlagForceFlat) != 0)
    refuse("binds by flat namespace, not two-level");
  if ((header.flags & (kFlagWeakDefines | kFlagBindsToWeak)) != 0)
    refuse("defines or binds weak symbols");
  const uint32_t known = kFlagNoUndefinedSymbols | kFlagDynamicLink | kFlagTwoLevelNamespace |
                         kFlagNoReexportedLibraries | kFlagPositionIndependent |
                         kFlagAppExtensionSafe;
  if ((header.flags & kFlagDynamicLink) == 0) refuse("not linked for the dynamic loader");
  if ((header.flags & ~known) != 0)
    refuse("header flags " + hex(header.flags & ~known) + " it does not handle");
}

void checkSection(const Segment& segment, const Section64& section) {
  const std::string name = segment.name + "," + nameOf(section.name);
  const uint32_t type = section.flags & kSectionTypeMask;
  switch (type) {
    case kSectionRegular: case kSectionZeroFill: case kSectionCStrings:
    case kSection4ByteLiterals: case kSection8ByteLiterals: case kSection16ByteLiterals:
    case kSectionLiteralPointers: case kSectionNonLazyPointers: case kSectionLazyPointers:
    case kSectionSymbolStubs: case kSectionCoalesced:
      break;
    case kSectionInitializers: case kSectionTerminators: case kSectionInitializerOffsets:
      refuse("section " + name + " holds initializers or terminators, which it does not run");
    case kSectionInterposing:
      refuse("section " + name + " interposes functions");
    default:
      if (type >= kSectionThreadLocalRegular && type <= kSectionThreadLocalInitializers)
        refuse("section " + name + " holds thread-local variables");
      refuse("section " + name + " of type " + hex(type) + " it does not handle");
  }
  if (section.relocationCount != 0) refuse("section " + name + " carries relocation entries");
  const Segment64& s = segment.command;
  if (section.address < s.vmAddress || section.bytes > s.vmBytes ||
      section.address - s.vmAddress > s.vmBytes - section.bytes)
    refuse("section " + name + " lies outside its segment");
}

Segment readSegment(const std::vector<uint8_t>& file, Bytes command) {
  Segment segment{readRecord<Segment64>(command), ""};
  const Segment64& s = segment.command;
  segment.name = nameOf(s.name);
  if (s.fileBytes > s.vmBytes || s.fileOffset > file.size() ||
      s.fileBytes > file.size() - s.fileOffset)
    refuse("segment " + segment.name + " lies past the end of the file");
  const uint32_t knownFlags = kSegmentNoRelocations | kSegmentReadOnlyAfterFixups;
  if ((s.flags & kSegmentProtected) != 0) refuse("segment " + segment.name + " is encrypted");
  if ((s.flags & ~knownFlags) != 0)
    refuse("segment " + segment.name + " has flags " + hex(s.flags & ~knownFlags) +
           " it does not handle");
  for (uint32_t i = 0; i < s.sectionCount; ++i) checkSection(segment, readRecord<Section64>(command));
  return segment;
}

std::string readLibraryName(Bytes command) {
  const Bytes start = command;
  const LoadLibrary library = readRecord<LoadLibrary>(command);
  if (library.nameOffset < sizeof library ||
      library.nameOffset >= static_cast<size_t>(start.end - start.next))
    refuse("a library's name lies outside its load command");
  Bytes name{start.next + library.nameOffset, start.end, "a library's name"};
  return readString(name);
}

Layout readLoadCommands(const std::vector<uint8_t>& file, const Header64& header,
                        const std::vector<ProvidedLibrary>& libraries) {
  Layout layout;
  Bytes commands = fileBytes(file, sizeof header, header.commandBytes, "the load commands");
  for (uint32_t i = 0; i < header.commandCount; ++i) {
    Bytes peek = commands;
    const LoadCommand command = readRecord<LoadCommand>(peek);
    if (command.commandBytes < sizeof command || command.commandBytes % 8 != 0 ||
        command.commandBytes > static_cast<size_t>(commands.end - commands.next))
      refuse("load command " + std::to_string(i) + " has a broken size");
    const Bytes body{commands.next, commands.next + command.commandBytes, "a load command"};
    commands.next += command.commandBytes;
    switch (command.command) {
      case kCommandSegment64:
        layout.segments.push_back(readSegment(file, body));
        break;
      case kCommandLoadLibrary:
        layout.libraries.push_back(readLibraryName(body));
        break;
      case kCommandDyldInfo: case kCommandDyldInfoOnly: {
        if (layout.hasDyldInfo) refuse("two LC_DYLD_INFO commands");
        Bytes record = body;
        layout.dyldInfo = readRecord<DyldInfo>(record);
        layout.hasDyldInfo = true;
        break;
      }
      case kCommandDynamicSymbolTable: {
        Bytes record = body;
        const DynamicSymbolTable table = readRecord<DynamicSymbolTable>(record);
        if (table.externalRelocationCount != 0 || table.localRelocationCount != 0)
          refuse("carries classic relocation entries");
        break;
      }
      // Read by the linker, tools or the kernel, not needed to run it. The
      // code signature is not checked: only macOS can judge it.
      case kCommandSymbolTable: case kCommandUuid: case kCommandVersionMinMacos:
      case kCommandBuildVersion: case kCommandSourceVersion: case kCommandFunctionStarts:
      case kCommandDataInCode: case kCommandCodeSignature:
        break;
      case kCommandChainedFixups:
        refuse("uses chained fixups (LC_DYLD_CHAINED_FIXUPS)");
      case kCommandExportsTrie:
        refuse("keeps its exports in LC_DYLD_EXPORTS_TRIE, which comes with chained fixups");
      case kCommandLoadWeakLibrary: case kCommandReexportLibrary:
      case kCommandLazyLoadLibrary: case kCommandLoadUpwardLibrary:
        refuse("loads " + readLibraryName(body) + " weakly, lazily, upward or as a re-export");
      case kCommandRunPath:
        refuse("carries a run path (LC_RPATH)");
      case kCommandLibraryId: case kCommandMain:
        refuse("is a library or a program, not a bundle");
      default:
        refuse("load command " + hex(command.command) + " it does not handle");
    }
  }
  if (!layout.hasDyldInfo) refuse("has no LC_DYLD_INFO: nothing says how to bind it");
  for (const std::string& installName : layout.libraries) {
    const bool provided = std::any_of(libraries.begin(), libraries.end(),
                                      [&](const ProvidedLibrary& library) {
                                        return library.installName == installName;
                                      });
    if (!provided) refuse("loads " + installName + ", which this platform does not provide");
  }
  if (layout.dyldInfo.weakBindBytes != 0) refuse("has weak bindings");
  return layout;
}

uint64_t roundUp(uint64_t value, uint64_t page) { return (value + page - 1) / page * page; }

// The image's segments in one reservation, the file's bytes copied in, every
// page writable until the fixups are done.
struct Mapping {
  MappedImage image;
  uint64_t lowestAddress;  // the image's address that the reservation begins at
};

Mapping mapSegments(const std::vector<uint8_t>& file, const Header64& header,
                    const Layout& layout) {
  const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  std::vector<const Segment*> order;
  for (const Segment& segment : layout.segments) order.push_back(&segment);
  std::sort(order.begin(), order.end(), [](const Segment* a, const Segment* b) {
    return a->command.vmAddress < b->command.vmAddress;
  });
  if (order.empty()) refuse("has no segments");
  const uint64_t lowest = order.front()->command.vmAddress;
  uint64_t end = lowest;
  for (const Segment* segment : order) {
    const Segment64& s = segment->command;
    if (s.vmAddress % page != 0)
      refuse("segment " + segment->name + " does not start on a page of " + std::to_string(page));
    if (s.vmAddress < end) refuse("segment " + segment->name + " overlaps the one before");
    if (s.vmBytes > kLargestSpan || s.vmAddress - lowest > kLargestSpan - s.vmBytes)
      refuse("spans more than " + std::to_string(kLargestSpan) + " bytes");
    end = s.vmAddress + roundUp(s.vmBytes, page);
  }
  const auto holdsHeader = [&](const Segment& segment) {
    return segment.command.fileOffset == 0 &&
           segment.command.fileBytes >= sizeof header + header.commandBytes;
  };
  const auto headerSegment = std::find_if(layout.segments.begin(), layout.segments.end(), holdsHeader);
  if (headerSegment == layout.segments.end()) refuse("no segment maps the header");

  Mapping mapping{};
  mapping.lowestAddress = lowest;
  mapping.image.reservationBytes = end - lowest;
  void* reservation = mmap(nullptr, mapping.image.reservationBytes, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (reservation == MAP_FAILED)
    refuse("no room for its " + std::to_string(mapping.image.reservationBytes) + " bytes");
  mapping.image.reservation = static_cast<uint8_t*>(reservation);
  for (const Segment& segment : layout.segments) {
    const Segment64& s = segment.command;
    if (s.fileBytes != 0)
      memcpy(mapping.image.reservation + (s.vmAddress - lowest), file.data() + s.fileOffset,
             s.fileBytes);
  }
  mapping.image.header = mapping.image.reservation + (headerSegment->command.vmAddress - lowest);
  return mapping;
}

// Where a fixup writes: a pointer inside a writable segment.
uint8_t* pointerSlot(const Mapping& mapping, const Layout& layout, uint64_t segmentIndex,
                     uint64_t offset, const char* stream) {
  if (segmentIndex >= layout.segments.size())
    refuse(std::string(stream) + " names segment " + std::to_string(segmentIndex) +
           ", which does not exist");
  const Segment& segment = layout.segments[segmentIndex];
  const Segment64& s = segment.command;
  if (s.vmBytes < 8 || offset > s.vmBytes - 8)
    refuse(std::string(stream) + " writes at " + hex(offset) + ", outside segment " + segment.name);
  if ((s.initialProtection & kProtectWrite) == 0)
    refuse(std::string(stream) + " writes into segment " + segment.name +
           ", which is not writable");
  return mapping.image.reservation + (s.vmAddress - mapping.lowestAddress) + offset;
}

// A repeat count no larger than the pointers a segment holds, so that no
// stream, however it skips, runs on without end.
uint64_t repeatCount(uint64_t count, const Layout& layout, uint64_t segmentIndex,
                     const char* stream) {
  if (segmentIndex < layout.segments.size() && count > layout.segments[segmentIndex].command.vmBytes / 8)
    refuse(std::string(stream) + " repeats " + std::to_string(count) +
           " times, more than its segment has pointers");
  return count;
}

void applyRebase(const std::vector<uint8_t>& file, const Mapping& mapping, const Layout& layout) {
  const char* stream = "the rebase stream";
  Bytes bytes = fileBytes(file, layout.dyldInfo.rebaseOffset, layout.dyldInfo.rebaseBytes, stream);
  const uint64_t slide =
      reinterpret_cast<uint64_t>(mapping.image.reservation) - mapping.lowestAddress;
  uint64_t segmentIndex = layout.segments.size(), offset = 0;
  uint8_t type = 0;
  const auto rebase = [&] {
    if (type != kRebaseTypePointer)
      refuse(std::string(stream) + " rebases with type " + std::to_string(type) +
             ", not a pointer");
    uint8_t* slot = pointerSlot(mapping, layout, segmentIndex, offset, stream);
    uint64_t pointer;
    memcpy(&pointer, slot, sizeof pointer);
    pointer += slide;
    memcpy(slot, &pointer, sizeof pointer);
  };
  while (bytes.next != bytes.end) {
    const uint8_t byte = readByte(bytes);
    const uint8_t immediate = byte & kImmediateMask;
    switch (byte & kOpcodeMask) {
      case kRebaseDone:
        return;
      case kRebaseSetTypeImmediate:
        type = immediate;
        break;
      case kRebaseSetSegmentAndOffsetUleb:
        segmentIndex = immediate;
        offset = readUleb(bytes);
        break;
      case kRebaseAddAddressUleb:
        offset += readUleb(bytes);
        break;
      case kRebaseAddAddressImmediateScaled:
        offset += uint64_t{immediate} * 8;
        break;
      case kRebaseDoImmediateTimes:
        for (uint64_t n = 0; n < immediate; ++n, offset += 8) rebase();
        break;
      case kRebaseDoUlebTimes: {
        const uint64_t count = repeatCount(readUleb(bytes), layout, segmentIndex, stream);
        for (uint64_t n = 0; n < count; ++n, offset += 8) rebase();
        break;
      }
      case kRebaseDoAddAddressUleb:
        rebase();
        offset += 8 + readUleb(bytes);
        break;
      case kRebaseDoUlebTimesSkippingUleb: {
        const uint64_t count = repeatCount(readUleb(bytes), layout, segmentIndex, stream);
        const uint64_t skip = readUleb(bytes);
        for (uint64_t n = 0; n < count; ++n, offset += 8 + skip) rebase();
        break;
      }
      default:
        refuse(std::string(stream) + " holds opcode " + hex(byte & kOpcodeMask) +
               ", which it does not know");
    }
  }
}

// The address an import binds to: the symbol in the library that the
// image names for it, which must be one the loader was given.
const void* importAddress(const Layout& layout, const std::vector<ProvidedLibrary>& libraries,
                          int64_t ordinal, const std::string& symbol, uint8_t flags) {
  if (ordinal <= 0)
    refuse("binds " + symbol + " by a flat, weak or self lookup (ordinal " +
           std::to_string(ordinal) + "), not from a named library");
  if (static_cast<uint64_t>(ordinal) > layout.libraries.size())
    refuse("binds " + symbol + " from library " + std::to_string(ordinal) +
           ", which it does not load");
  if ((flags & kBindSymbolWeakImport) != 0) refuse("imports " + symbol + " weakly");
  if (flags != 0) refuse("binds " + symbol + " with flags " + hex(flags));
  const std::string& installName = layout.libraries[ordinal - 1];
  for (const ProvidedLibrary& library : libraries) {
    if (library.installName != installName) continue;
    for (const LibraryExport& exported : library.exports)
      if (exported.symbol == symbol) return exported.address;
  }
  refuse("binds " + symbol + " from " + installName + ", which provides no such symbol here");
}

// The bind or the lazy-bind stream. In the lazy one, each import is an
// entry of its own ending in DONE; here all of them are bound now, so
// that dyld_stub_binder is never reached.
void applyBinds(const std::vector<uint8_t>& file, const Mapping& mapping, const Layout& layout,
                const std::vector<ProvidedLibrary>& libraries, bool lazy) {
  const char* stream = lazy ? "the lazy-bind stream" : "the bind stream";
  Bytes bytes = lazy ? fileBytes(file, layout.dyldInfo.lazyBindOffset,
                                 layout.dyldInfo.lazyBindBytes, stream)
                     : fileBytes(file, layout.dyldInfo.bindOffset, layout.dyldInfo.bindBytes, stream);
  int64_t ordinal = 0, addend = 0;
  std::string symbol;
  uint8_t flags = 0, type = kBindTypePointer;
  uint64_t segmentIndex = layout.segments.size(), offset = 0;
  const auto bind = [&] {
    if (type != kBindTypePointer)
      refuse(std::string(stream) + " binds " + symbol + " with type " + std::to_string(type) +
             ", not a pointer");
    uint8_t* slot = pointerSlot(mapping, layout, segmentIndex, offset, stream);
    const void* address = importAddress(layout, libraries, ordinal, symbol, flags);
    const uint64_t pointer = reinterpret_cast<uint64_t>(address) + static_cast<uint64_t>(addend);
    memcpy(slot, &pointer, sizeof pointer);
  };
  while (bytes.next != bytes.end) {
    const uint8_t byte = readByte(bytes);
    const uint8_t immediate = byte & kImmediateMask;
    switch (byte & kOpcodeMask) {
      case kBindDone:
        if (!lazy) return;
        break;
      case kBindSetLibraryOrdinalImmediate:
        ordinal = immediate;
        break;
      case kBindSetLibraryOrdinalUleb:
        ordinal = static_cast<int64_t>(readUleb(bytes));
        if (ordinal < 0) refuse(std::string(stream) + " names a library beyond any ordinal");
        break;
      case kBindSetLibrarySpecialImmediate:  // 0, or a negative number in four bits
        ordinal = immediate == 0 ? 0 : static_cast<int8_t>(kOpcodeMask | immediate);
        break;
      case kBindSetSymbolTrailingFlagsImmediate:
        flags = immediate;
        symbol = readString(bytes);
        break;
      case kBindSetTypeImmediate:
        type = immediate;
        break;
      case kBindSetAddendSleb:
        addend = readSleb(bytes);
        break;
      case kBindSetSegmentAndOffsetUleb:
        segmentIndex = immediate;
        offset = readUleb(bytes);
        break;
      case kBindAddAddressUleb:
        offset += readUleb(bytes);
        break;
      case kBindDo:
        bind();
        offset += 8;
        break;
      case kBindDoAddAddressUleb:
        bind();
        offset += 8 + readUleb(bytes);
        break;
      case kBindDoAddAddressImmediateScaled:
        bind();
        offset += 8 + uint64_t{immediate} * 8;
        break;
      case kBindDoUlebTimesSkippingUleb: {
        const uint64_t count = repeatCount(readUleb(bytes), layout, segmentIndex, stream);
        const uint64_t skip = readUleb(bytes);
        for (uint64_t n = 0; n < count; ++n, offset += 8 + skip) bind();
        break;
      }
      case kBindThreaded:
        refuse(std::string(stream) + " uses threaded binding");
      default:
        refuse(std::string(stream) + " holds opcode " + hex(byte & kOpcodeMask) +
               ", which it does not know");
    }
  }
}

const Segment* segmentHolding(const Layout& layout, uint64_t address) {
  for (const Segment& segment : layout.segments) {
    const Segment64& s = segment.command;
    if (address >= s.vmAddress && address - s.vmAddress < s.vmBytes) return &segment;
  }
  return nullptr;
}

// The export trie: from the root, follow the edge that continues the
// symbol until the whole symbol is matched; that node's terminal data is
// the export. Every edge matches at least one character, so the walk
// takes at most as many steps as the symbol is long.
const void* findExport(const std::vector<uint8_t>& file, const Mapping& mapping,
                       const Layout& layout, const std::string& symbol) {
  const Bytes trie = fileBytes(file, layout.dyldInfo.exportOffset, layout.dyldInfo.exportBytes,
                               "the export trie");
  size_t matched = 0;
  uint64_t node = 0;
  for (;;) {
    if (node >= static_cast<uint64_t>(trie.end - trie.next))
      refuse("the export trie points outside itself");
    Bytes bytes{trie.next + node, trie.end, "the export trie"};
    const uint64_t terminalBytes = readUleb(bytes);
    if (matched == symbol.size()) {
      if (terminalBytes == 0) break;
      const uint64_t flags = readUleb(bytes);
      if ((flags & kExportReexport) != 0) refuse("re-exports " + symbol + " from a library");
      if ((flags & kExportStubAndResolver) != 0)
        refuse("exports " + symbol + " through a resolver function");
      if ((flags & kExportKindMask) != kExportKindRegular)
        refuse("exports " + symbol + " as a thread-local or absolute symbol");
      const uint64_t offset = readUleb(bytes);
      const uint64_t headerAddress =
          mapping.lowestAddress + (mapping.image.header - mapping.image.reservation);
      const Segment* segment = segmentHolding(layout, headerAddress + offset);
      if (segment == nullptr || (segment->command.initialProtection & kProtectExecute) == 0)
        refuse("exports " + symbol + " outside its code");
      return mapping.image.header + offset;
    }
    if (terminalBytes > static_cast<uint64_t>(bytes.end - bytes.next))
      refuse("the export trie is cut short");
    bytes.next += terminalBytes;
    const uint8_t childCount = readByte(bytes);
    bool followed = false;
    for (uint8_t child = 0; child < childCount && !followed; ++child) {
      const std::string edge = readString(bytes);
      const uint64_t childNode = readUleb(bytes);
      if (edge.empty()) refuse("the export trie has an empty edge");
      if (symbol.compare(matched, edge.size(), edge) == 0) {
        matched += edge.size();
        node = childNode;
        followed = true;
      }
    }
    if (!followed) break;
  }
  refuse("exports no " + symbol);
}

int protectionOf(uint32_t machoProtection) {
  return ((machoProtection & kProtectRead) != 0 ? PROT_READ : 0) |
         ((machoProtection & kProtectWrite) != 0 ? PROT_WRITE : 0) |
         ((machoProtection & kProtectExecute) != 0 ? PROT_EXEC : 0);
}

// Where each segment lies in the reservation, with the protections it
// keeps once the fixups are done.
std::vector<MappedSegment> mappedSegments(const Mapping& mapping, const Layout& layout) {
  std::vector<MappedSegment> segments;
  for (const Segment& segment : layout.segments) {
    const Segment64& s = segment.command;
    if (s.vmBytes == 0) continue;
    uint32_t protection = s.initialProtection;
    if ((s.flags & kSegmentReadOnlyAfterFixups) != 0) protection &= ~kProtectWrite;
    segments.push_back({segment.name,
                        mapping.image.reservation + (s.vmAddress - mapping.lowestAddress),
                        s.vmBytes, protection});
  }
  return segments;
}

// Each segment gets its own protections; the gaps between them none.
void protectSegments(const MappedImage& image) {
  const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  if (mprotect(image.reservation, image.reservationBytes, PROT_NONE) != 0)
    refuse("cannot protect its pages");
  for (const MappedSegment& segment : image.segments) {
    if ((segment.protection & kProtectExecute) != 0)
      __builtin___clear_cache(reinterpret_cast<char*>(segment.begin),
                              reinterpret_cast<char*>(segment.begin + segment.bytes));
    if (mprotect(segment.begin, roundUp(segment.bytes, page), protectionOf(segment.protection)) != 0)
      refuse("cannot protect segment " + segment.name);
  }
}

}  // namespace

ImageLoad mapBundle(const std::vector<uint8_t>& file,
                    const std::vector<ProvidedLibrary>& libraries,
                    const std::string& entrySymbol) {
  ImageLoad load;
  Mapping mapping{};
  try {
    Bytes headerBytes = fileBytes(file, 0, sizeof(Header64), "the header");
    const Header64 header = readRecord<Header64>(headerBytes);
    checkHeader(header);
    const Layout layout = readLoadCommands(file, header, libraries);
    mapping = mapSegments(file, header, layout);
    applyRebase(file, mapping, layout);
    applyBinds(file, mapping, layout, libraries, false);
    applyBinds(file, mapping, layout, libraries, true);
    load.entry = findExport(file, mapping, layout, entrySymbol);
    mapping.image.segments = mappedSegments(mapping, layout);
    protectSegments(mapping.image);
    load.image = mapping.image;
  } catch (const Refusal& refusal) {
    unmapImage(mapping.image);
    load = ImageLoad{};
    load.refusal = refusal.reason;
  }
  return load;
}

void unmapImage(const MappedImage& image) {
  if (image.reservation != nullptr) munmap(image.reservation, image.reservationBytes);
}

}  // namespace macho
