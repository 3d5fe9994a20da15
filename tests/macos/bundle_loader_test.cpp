// The Mach-O loader on the built bundle: it binds every import to what the
// platform provides under that name, and it refuses, for the right reason,
// copies of the bundle changed in one way each into something it does not
// handle. The changes are made on the bundle's bytes, found through its
// load commands, so each copy is the deliverable but for that one fault.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "bundle_from_macos_preset.h"
#include "macho_format.h"
#include "mex_bundle.h"
#include "platform_exports.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bundleBytes() {
  skipWhileBundleAbsent();
  Bytes bytes;
  FILE* file = fopen(VELQUIN_MODULE_PATH, "rb");
  if (file == nullptr) return bytes;
  int c;
  while ((c = fgetc(file)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
  fclose(file);
  return bytes;
}

template <typename Record>
Record readAt(const Bytes& bytes, size_t offset) {
  Record record{};
  if (offset <= bytes.size() && bytes.size() - offset >= sizeof record)
    memcpy(&record, bytes.data() + offset, sizeof record);
  else
    ADD_FAILURE() << "read past the bundle's end at " << offset;
  return record;
}

template <typename Record>
void writeAt(Bytes& bytes, size_t offset, const Record& record) {
  ASSERT_LE(offset + sizeof record, bytes.size());
  memcpy(bytes.data() + offset, &record, sizeof record);
}

// The offsets of every load command, with its kind.
std::vector<std::pair<size_t, uint32_t>> loadCommands(const Bytes& bytes) {
  std::vector<std::pair<size_t, uint32_t>> commands;
  const macho::Header64 header = readAt<macho::Header64>(bytes, 0);
  size_t offset = sizeof header;
  for (uint32_t i = 0; i < header.commandCount; ++i) {
    const macho::LoadCommand command = readAt<macho::LoadCommand>(bytes, offset);
    commands.emplace_back(offset, command.command);
    offset += command.commandBytes;
  }
  return commands;
}

size_t commandOffset(const Bytes& bytes, uint32_t kind) {
  for (const auto& [offset, command] : loadCommands(bytes))
    if (command == kind) return offset;
  ADD_FAILURE() << "the bundle has no load command " << std::hex << kind;
  return 0;
}

macho::DyldInfo dyldInfo(const Bytes& bytes) {
  return readAt<macho::DyldInfo>(bytes, commandOffset(bytes, macho::kCommandDyldInfoOnly));
}

// The install names of the libraries the bundle loads, ordinal 1 first,
// with the offset of each one's load command.
std::vector<std::pair<size_t, std::string>> libraries(const Bytes& bytes) {
  std::vector<std::pair<size_t, std::string>> names;
  for (const auto& [offset, command] : loadCommands(bytes)) {
    if (command != macho::kCommandLoadLibrary) continue;
    const macho::LoadLibrary library = readAt<macho::LoadLibrary>(bytes, offset);
    names.emplace_back(offset, reinterpret_cast<const char*>(bytes.data() + offset + library.nameOffset));
  }
  return names;
}

uint8_t ordinalOf(const Bytes& bytes, const std::string& installName) {
  const auto names = libraries(bytes);
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i].second == installName) return static_cast<uint8_t>(i + 1);
  ADD_FAILURE() << "the bundle does not load " << installName;
  return 0;
}

// Where `text` (with its terminating NUL) starts inside [begin, begin + count).
size_t find(const Bytes& bytes, uint32_t begin, uint32_t count, const std::string& text) {
  const auto first = bytes.begin() + begin, last = first + count;
  const auto found = std::search(first, last, text.c_str(), text.c_str() + text.size() + 1);
  if (found == last) ADD_FAILURE() << "no \"" << text << "\" where it was looked for";
  return static_cast<size_t>(found - bytes.begin());
}

// Every section header, with its offset in the file.
std::vector<std::pair<size_t, macho::Section64>> sections(const Bytes& bytes) {
  std::vector<std::pair<size_t, macho::Section64>> found;
  for (const auto& [offset, command] : loadCommands(bytes)) {
    if (command != macho::kCommandSegment64) continue;
    const macho::Segment64 segment = readAt<macho::Segment64>(bytes, offset);
    for (uint32_t i = 0; i < segment.sectionCount; ++i) {
      const size_t at = offset + sizeof segment + i * sizeof(macho::Section64);
      found.emplace_back(at, readAt<macho::Section64>(bytes, at));
    }
  }
  return found;
}

size_t sectionOffset(const Bytes& bytes, uint32_t type) {
  for (const auto& [offset, section] : sections(bytes))
    if ((section.flags & macho::kSectionTypeMask) == type) return offset;
  ADD_FAILURE() << "the bundle has no section of type " << type;
  return 0;
}

size_t segmentOffset(const Bytes& bytes, const char* name) {
  for (const auto& [offset, command] : loadCommands(bytes))
    if (command == macho::kCommandSegment64 &&
        strncmp(readAt<macho::Segment64>(bytes, offset).name, name, 16) == 0)
      return offset;
  ADD_FAILURE() << "the bundle has no segment " << name;
  return 0;
}

// The lazy-bind entry of an import: SET_DYLIB_ORDINAL_IMM, then
// SET_SYMBOL_TRAILING_FLAGS_IMM and the name. Returns the ordinal opcode's offset.
size_t lazyBindEntry(const Bytes& bytes, const std::string& symbol) {
  const macho::DyldInfo info = dyldInfo(bytes);
  const size_t name = find(bytes, info.lazyBindOffset, info.lazyBindBytes, symbol);
  EXPECT_EQ(bytes[name - 1], macho::kBindSetSymbolTrailingFlagsImmediate);
  EXPECT_EQ(bytes[name - 2] & macho::kOpcodeMask, macho::kBindSetLibraryOrdinalImmediate);
  return name - 2;
}

// The export trie's node for _mexFunction: the root's edge names it whole.
size_t mexFunctionNode(const Bytes& bytes) {
  const macho::DyldInfo info = dyldInfo(bytes);
  size_t at = find(bytes, info.exportOffset, info.exportBytes, "_mexFunction") + 13;
  uint64_t child = 0;
  for (unsigned shift = 0;; shift += 7) {
    child |= static_cast<uint64_t>(bytes[at] & 0x7F) << shift;
    if ((bytes[at++] & 0x80) == 0) break;
  }
  const size_t node = info.exportOffset + child;
  EXPECT_LT(bytes[node], 0x80) << "terminal size in one byte";
  return node;
}

// The other CPU's type, which the bundle must not be mistaken for.
uint32_t otherCpuType(uint32_t cpuType) {
  return cpuType == macho::kCpuTypeX86_64 ? macho::kCpuTypeArm64 : macho::kCpuTypeX86_64;
}

template <typename Field>
void setField(Bytes& bytes, size_t recordOffset, size_t fieldOffset, Field value) {
  writeAt(bytes, recordOffset + fieldOffset, value);
}

#define FIELD(Record, field) offsetof(macho::Record, field)

struct Fault {
  const char* name;
  std::function<void(Bytes&)> change;
  const char* reason;  // a part of the refusal
};

const char* const kLibmat = "@rpath/libmat.dylib";
const char* const kLibmx = "@rpath/libmx.dylib";

std::vector<Fault> faults() {
  using namespace macho;
  return {
      {"not Mach-O", [](Bytes& b) { writeAt(b, 0, uint32_t{0x464C457F}); },
       "not a 64-bit little-endian Mach-O"},
      {"universal", [](Bytes& b) { writeAt(b, 0, __builtin_bswap32(kUniversalMagic)); },
       "a universal file"},
      {"other CPU",
       [](Bytes& b) {
         setField(b, 0, FIELD(Header64, cpuType), otherCpuType(readAt<Header64>(b, 0).cpuType));
       },
       "built for .*; this process runs"},
      {"CPU subtype", [](Bytes& b) { setField(b, 0, FIELD(Header64, cpuSubtype), uint32_t{2}); },
       "CPU subtype 0x2"},
      {"a library, not a bundle",
       [](Bytes& b) { setField(b, 0, FIELD(Header64, fileType), uint32_t{6}); },
       "file type 6, not a bundle"},
      {"flat namespace",
       [](Bytes& b) {
         setField(b, 0, FIELD(Header64, flags), readAt<Header64>(b, 0).flags & ~kFlagTwoLevelNamespace);
       },
       "flat namespace"},
      {"thread-local descriptors",
       [](Bytes& b) {
         setField(b, 0, FIELD(Header64, flags), readAt<Header64>(b, 0).flags | kFlagThreadLocalDescriptors);
       },
       "holds thread-local variables"},
      {"unknown header flag",
       [](Bytes& b) { setField(b, 0, FIELD(Header64, flags), readAt<Header64>(b, 0).flags | 0x40u); },
       "header flags 0x40"},
      {"thread-local section",
       [](Bytes& b) {
         setField(b, sectionOffset(b, kSectionNonLazyPointers), FIELD(Section64, flags), uint32_t{0x13});
       },
       "__got holds thread-local variables"},
      {"initializers",
       [](Bytes& b) {
         setField(b, sectionOffset(b, kSectionNonLazyPointers), FIELD(Section64, flags),
                  kSectionInitializers);
       },
       "initializers or terminators"},
      {"relocation entries in a section",
       [](Bytes& b) {
         setField(b, sectionOffset(b, kSectionNonLazyPointers), FIELD(Section64, relocationCount),
                  uint32_t{1});
       },
       "carries relocation entries"},
      {"classic relocations",
       [](Bytes& b) {
         setField(b, commandOffset(b, kCommandDynamicSymbolTable),
                  FIELD(DynamicSymbolTable, localRelocationCount), uint32_t{1});
       },
       "classic relocation entries"},
      {"chained fixups",
       [](Bytes& b) { setField(b, commandOffset(b, kCommandFunctionStarts), 0, kCommandChainedFixups); },
       "chained fixups"},
      {"exports trie command",
       [](Bytes& b) { setField(b, commandOffset(b, kCommandDataInCode), 0, kCommandExportsTrie); },
       "LC_DYLD_EXPORTS_TRIE"},
      {"run path",
       [](Bytes& b) { setField(b, commandOffset(b, kCommandDataInCode), 0, kCommandRunPath); },
       "run path"},
      {"unknown load command",
       [](Bytes& b) { setField(b, commandOffset(b, kCommandDataInCode), 0, uint32_t{0x7F}); },
       "load command 0x7f it does not handle"},
      {"encrypted segment",
       [](Bytes& b) { setField(b, segmentOffset(b, "__TEXT"), FIELD(Segment64, flags), kSegmentProtected); },
       "segment __TEXT is encrypted"},
      {"segment past the file",
       [](Bytes& b) {
         setField(b, segmentOffset(b, "__LINKEDIT"), FIELD(Segment64, fileBytes), uint64_t{1} << 40);
       },
       "segment __LINKEDIT lies past the end of the file"},
      {"cut short", [](Bytes& b) { b.resize(200); }, "the file ends inside the load commands"},
      {"another library",
       [](Bytes& b) {
         const size_t name = find(b, 0, 4096, kLibmat);
         memcpy(b.data() + name, "@rpath/libfoo.dylib", 19);
       },
       "loads @rpath/libfoo.dylib, which this platform does not provide"},
      {"library loaded weakly",
       [](Bytes& b) {
         for (const auto& [offset, name] : libraries(b))
           if (name == kLibmat) setField(b, offset, 0, kCommandLoadWeakLibrary);
       },
       "loads @rpath/libmat.dylib weakly"},
      {"symbol the library lacks",
       [](Bytes& b) {
         const DyldInfo info = dyldInfo(b);
         b[find(b, info.lazyBindOffset, info.lazyBindBytes, "_mxGetPr") + 7] = 'X';
       },
       "binds _mxGetPX from @rpath/libmx.dylib, which provides no such symbol"},
      {"symbol from the other platform library",
       [](Bytes& b) {
         b[lazyBindEntry(b, "_mexErrMsgTxt")] = kBindSetLibraryOrdinalImmediate | ordinalOf(b, kLibmx);
       },
       "binds _mexErrMsgTxt from @rpath/libmx.dylib, which provides no such symbol"},
      {"symbol from libmat",
       [](Bytes& b) {
         b[lazyBindEntry(b, "_mexErrMsgTxt")] = kBindSetLibraryOrdinalImmediate | ordinalOf(b, kLibmat);
       },
       "binds _mexErrMsgTxt from @rpath/libmat.dylib, which provides no such symbol"},
      {"flat lookup",
       [](Bytes& b) { b[lazyBindEntry(b, "_mexErrMsgTxt")] = kBindSetLibrarySpecialImmediate | 0xE; },
       "binds _mexErrMsgTxt by a flat, weak or self lookup"},
      {"weak import",
       [](Bytes& b) { b[lazyBindEntry(b, "_mexErrMsgTxt") + 1] |= kBindSymbolWeakImport; },
       "imports _mexErrMsgTxt weakly"},
      {"unknown lazy-bind opcode",
       [](Bytes& b) { b[dyldInfo(b).lazyBindOffset] = 0xE0; },
       "the lazy-bind stream holds opcode 0xe0"},
      {"threaded binding", [](Bytes& b) { b[dyldInfo(b).bindOffset] = kBindThreaded; },
       "the bind stream uses threaded binding"},
      {"unknown rebase opcode", [](Bytes& b) { b[dyldInfo(b).rebaseOffset] = 0x90; },
       "the rebase stream holds opcode 0x90"},
      {"rebase into code",
       [](Bytes& b) {
         const DyldInfo info = dyldInfo(b);
         const auto first = b.begin() + info.rebaseOffset;
         const auto at = std::find_if(first, first + info.rebaseBytes, [](uint8_t op) {
           return (op & kOpcodeMask) == kRebaseSetSegmentAndOffsetUleb;
         });
         *at = kRebaseSetSegmentAndOffsetUleb;  // segment 0: __TEXT
       },
       "writes into segment __TEXT, which is not writable"},
      {"weak bindings",
       [](Bytes& b) {
         setField(b, commandOffset(b, kCommandDyldInfoOnly), FIELD(DyldInfo, weakBindBytes), uint32_t{1});
       },
       "has weak bindings"},
      {"no mexFunction",
       [](Bytes& b) {
         const DyldInfo info = dyldInfo(b);
         b[find(b, info.exportOffset, info.exportBytes, "_mexFunction") + 11] = 'X';
       },
       "exports no _mexFunction"},
      {"mexFunction re-exported", [](Bytes& b) { b[mexFunctionNode(b) + 1] = kExportReexport; },
       "re-exports _mexFunction"},
      {"mexFunction through a resolver",
       [](Bytes& b) { b[mexFunctionNode(b) + 1] = kExportStubAndResolver; }, "through a resolver"},
      {"mexFunction thread-local",
       [](Bytes& b) { b[mexFunctionNode(b) + 1] = kExportKindThreadLocal; },
       "as a thread-local or absolute symbol"},
  };
}

TEST(BundleLoader, RefusesABundleChangedInOneWayForThatReason) {
  const Bytes original = bundleBytes();
  ASSERT_FALSE(original.empty()) << "cannot read " << VELQUIN_MODULE_PATH;
  for (const Fault& fault : faults()) {
    Bytes changed = original;
    fault.change(changed);
    ASSERT_NE(changed, original) << fault.name << ": the change changed nothing";
    standin::MexBundleLoad load = standin::loadMexBundle(changed);
    EXPECT_TRUE(std::regex_search(load.refusal, std::regex(fault.reason)))
        << fault.name << ": refused with \"" << load.refusal << "\"";
    if (load.refusal.empty()) standin::unloadMexBundle(load.bundle);
  }
}

// Each pointer the bundle imports through, with the symbol it names: the
// non-lazy and lazy pointer sections, read through the indirect symbol
// table (which the loader never reads: it binds by the opcode streams).
std::vector<std::pair<size_t, std::string>> importSlots(const Bytes& bytes) {
  const auto symbols = readAt<macho::SymbolTable>(bytes, commandOffset(bytes, macho::kCommandSymbolTable));
  const auto dynamic = readAt<macho::DynamicSymbolTable>(
      bytes, commandOffset(bytes, macho::kCommandDynamicSymbolTable));
  std::vector<std::pair<size_t, std::string>> slots;
  for (const auto& [offset, section] : sections(bytes)) {
    const uint32_t type = section.flags & macho::kSectionTypeMask;
    if (type != macho::kSectionNonLazyPointers && type != macho::kSectionLazyPointers) continue;
    for (uint64_t i = 0; i < section.bytes / 8; ++i) {
      const uint32_t index =
          readAt<uint32_t>(bytes, dynamic.indirectOffset + 4 * (section.reserved1 + i));
      const auto symbol = readAt<macho::Symbol64>(bytes, symbols.symbolOffset + 16 * index);
      slots.emplace_back(section.address + 8 * i, reinterpret_cast<const char*>(
                                                      bytes.data() + symbols.stringOffset + symbol.nameOffset));
    }
  }
  return slots;
}

// What the mapped bundle holds at an address of the image, counted from
// its header (a bundle's __TEXT, which holds the header, starts at 0).
const void* boundPointer(const standin::MexBundle& bundle, size_t imageAddress) {
  const void* pointer;
  memcpy(&pointer, bundle.image.header + imageAddress, sizeof pointer);
  return pointer;
}

TEST(BundleLoader, BindsEveryImportToWhatThePlatformProvidesForIt) {
  const Bytes bytes = bundleBytes();
  ASSERT_FALSE(bytes.empty()) << "cannot read " << VELQUIN_MODULE_PATH;
  standin::MexBundleLoad load = standin::loadMexBundle(bytes);
  ASSERT_EQ(load.refusal, "");
  std::vector<std::string> platformOperations;
  for (const macho::ProvidedLibrary& library : standin::standInLibraries()) {
    for (const macho::LibraryExport& exported : library.exports) {
      platformOperations.push_back(exported.symbol);
      for (const auto& [address, symbol] : importSlots(bytes)) {
        if (symbol == exported.symbol) {
          EXPECT_EQ(boundPointer(load.bundle, address), exported.address) << symbol;
        }
      }
    }
  }
  size_t bound = 0;
  for (const auto& [address, symbol] : importSlots(bytes)) {
    const void* pointer = boundPointer(load.bundle, address);
    const uint8_t* target = static_cast<const uint8_t*>(pointer);
    EXPECT_FALSE(target >= load.bundle.image.reservation &&
                 target < load.bundle.image.reservation + load.bundle.image.reservationBytes)
        << symbol << " still points into the bundle: its binding was not applied";
    if (symbol == "___stack_chk_guard") {
      EXPECT_EQ(pointer, load.bundle.stackGuard.get());
    }
    if (std::count(platformOperations.begin(), platformOperations.end(), symbol) != 0) ++bound;
  }
  // Every operation the gateway uses is imported, each once.
  EXPECT_EQ(bound, platformOperations.size());
  standin::unloadMexBundle(load.bundle);
}

// What the loader binds libSystem's functions to: dyld_stub_binder (never
// reached when every lazy binding is applied) and ___stack_chk_fail fail
// loudly, each with its own report.
TEST(BundleLoaderDeathTest, LibSystemFunctionsFailLoudly) {
  const Bytes bytes = bundleBytes();
  ASSERT_FALSE(bytes.empty()) << "cannot read " << VELQUIN_MODULE_PATH;
  standin::MexBundleLoad load = standin::loadMexBundle(bytes);
  ASSERT_EQ(load.refusal, "");
  struct Expected {
    const char* symbol;
    const char* report;
  };
  size_t checked = 0;
  for (const Expected& e : {Expected{"dyld_stub_binder", "reached dyld_stub_binder"},
                            Expected{"___stack_chk_fail", "found a frame overwritten"}}) {
    for (const auto& [address, symbol] : importSlots(bytes)) {
      if (symbol != e.symbol) continue;
      const auto function = reinterpret_cast<void (*)()>(const_cast<void*>(boundPointer(load.bundle, address)));
      EXPECT_DEATH(function(), e.report) << e.symbol;
      ++checked;
    }
  }
  EXPECT_GE(checked, 1u) << "the bundle imports neither";
  standin::unloadMexBundle(load.bundle);
}

}  // namespace
