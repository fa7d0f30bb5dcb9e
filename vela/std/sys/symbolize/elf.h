// The platform components of symbolization: the object-file reader (ELF sections, symbol
// tables, build ids, debug links) over libelf, and the DWARF reader with its address-to-line
// resolver and inlined scopes over libdw.
//
// Both libraries are loaded with dlopen of their versioned shared objects (libelf.so.1,
// libdw.so.1) the first time a reader is asked for, so a program that never symbolizes neither
// loads them nor needs them installed. When they are missing every parse gives none and the
// symbolizer falls back to the dynamic symbols (dynamic_symbols.h). The readers borrow the
// image bytes they are given: the caller keeps the mapping alive for as long as a reader or any
// text it handed out is used. Compressed sections (SHF_COMPRESSED, or the older .zdebug names)
// are decompressed by libelf into buffers owned by the Object.
//
// Not thread-safe: the caller serializes every use with the backtrace lock.
#pragma once

#include "vela/alloc/boxed/box.h"
#include "vela/alloc/vec/vec.h"
#include "vela/core/option/option.h"
#include "vela/core/str/str.h"
#include "vela/slice.h"
#include "vela/types.h"

namespace vela::std::sys::symbolize::elf {

// Whether libelf could be loaded (the first call tries).
[[nodiscard]] bool object_reader_available();
// Whether libdw could be loaded too.
[[nodiscard]] bool dwarf_reader_available();

// A function symbol of the object's symbol table.
struct TableSymbol {
  usize address;
  Slice<u8> name;
};

// The ".gnu_debuglink" contents: the debug file's name and the CRC-32 of its bytes.
struct DebugLink {
  Slice<u8> file_name;
  u32 crc;
};

// The ".gnu_debugaltlink" contents: the supplementary file's path and its build id.
struct AltLink {
  Slice<u8> path;
  Slice<u8> build_id;
};

// An ELF image parsed by the object-file reader.
class Object {
 public:
  // Parses `image` (which must stay mapped); none when libelf is missing or the bytes are not
  // an ELF object.
  [[nodiscard]] static core::option::Option<Object> parse(Slice<u8> image);

  Object(Object&& o) noexcept;
  Object& operator=(Object&&) = delete;
  Object(const Object&) = delete;
  ~Object();

  // The bytes of the section called `name` (none for a missing or NOBITS section).
  [[nodiscard]] core::option::Option<Slice<u8>> section(Str name) const;
  // The bytes of the NT_GNU_BUILD_ID note.
  [[nodiscard]] core::option::Option<Slice<u8>> build_id() const;
  [[nodiscard]] core::option::Option<DebugLink> gnu_debuglink() const;
  [[nodiscard]] core::option::Option<AltLink> gnu_debugaltlink() const;
  // A section whose name ends in ".dwo": the object is a split-DWARF file or package.
  [[nodiscard]] bool has_dwo_sections() const;
  // Whether the symbol table (.symtab, else .dynsym) holds any function.
  [[nodiscard]] bool has_symbols() const;
  // The function whose range holds `svma` (a file address): the nearest one at or below it that
  // either covers it by its size or has no size. The table is sorted on first use.
  [[nodiscard]] core::option::Option<TableSymbol> symbol_at(usize svma) const;

  // The reader's handle, for the DWARF reader.
  void* raw() const { return elf_; }

 private:
  explicit Object(void* elf) : elf_(elf) {}
  void build_symbols() const;

  void* elf_;
  mutable ::vela::alloc::vec::Vec<TableSymbol> symbols_;
  mutable ::vela::alloc::vec::Vec<usize> sizes_;
  mutable bool symbols_built_ = false;
};

// One frame the DWARF reader reports for an address: the function (empty when the debug
// information names none), and the place (empty file and zero line when unknown; zero column
// when unknown). `linkage_name`: the name is the mangled one, not the bare identifier that
// the debug information gives some functions (internal ones among them); `inlined`: the
// frame is an inlined instance, not the function that holds the code.
struct FrameInfo {
  Slice<u8> name;
  Slice<u8> file;
  u32 line;
  u32 column;
  bool linkage_name;
  bool inlined;
};

// The DWARF reader over one object (the object itself or its separate debug file), with an
// optional supplementary object for the shared parts.
class Dwarf {
 public:
  // None when libdw is missing or the object has no usable DWARF.
  [[nodiscard]] static core::option::Option<Dwarf> open(const Object& debug);

  Dwarf(Dwarf&& o) noexcept;
  Dwarf& operator=(Dwarf&&) = delete;
  Dwarf(const Dwarf&) = delete;
  ~Dwarf();

  // Hands the supplementary object's DWARF to this reader (".gnu_debugaltlink").
  void set_supplementary(const Object& sup);

  // Calls frame(info, data) for the frames at `svma`, innermost inlined function first and the
  // enclosing function last; returns how many it reported. The first frame's place is the
  // line-table row of the address, each further one's the call site of the frame inside it.
  usize frames(u64 svma, void (*frame)(const FrameInfo& info, void* data), void* data) const;

  struct State;

 private:
  explicit Dwarf(State* state) : state_(state) {}
  State* state_;
};

}  // namespace vela::std::sys::symbolize::elf
