// Mapping: one loaded object parsed for symbolization, with everything its parsed data
// borrows from.
//
// Making a Mapping maps the object's file, parses it, looks for separate debug information
// and builds the DWARF reader:
//
//   1. by build id: <root>/.build-id/<first byte in hex>/<the other bytes in hex>.debug, when
//      the id has at least 2 bytes and <root> is a directory;
//   2. by the ".gnu_debuglink" name, next to the object's canonical path: <dir>/<name>,
//      <dir>/.debug/<name>, and <root>/<dir>/<name> when <root> is a directory; a candidate
//      must be a regular file other than the object itself, and its CRC-32 must match the
//      link's;
//   3. the ".gnu_debugaltlink" of the file that holds the DWARF names a supplementary file
//      (absolute, or relative to that file's directory; else found by its build id).
//
// <root> is "/usr/lib/debug" in the process (tested for being a directory once) and a
// parameter for tests. A split-DWARF file (".dwo" sections: a .dwo or a .dwp package) is never
// taken as the separate debug file; the DWARF reader finds the .dwo files of skeleton units
// itself. Failures only mean fewer symbols.
#pragma once

#include "vela/alloc/boxed/box.h"
#include "vela/alloc/vec/vec.h"
#include "vela/core/option/option.h"
#include "vela/std/backtrace/symbolize/symbol.h"
#include "vela/std/path/path.h"
#include "vela/std/sys/symbolize/elf.h"
#include "vela/std/sys/symbolize/files.h"

namespace vela::std::backtrace::symbolize {

// The debug root of the process.
inline constexpr Str DEBUG_ROOT = "/usr/lib/debug";

// The owner of what parsed data borrows from: file mappings (and, through the object readers,
// the buffers of decompressed sections). Dropped with its Mapping, after the readers.
class Stash {
 public:
  Slice<u8> cache_mmap(sys::symbolize::files::Mmap map);

 private:
  ::vela::alloc::vec::Vec<sys::symbolize::files::Mmap> mmaps_;
};

// The path of the separate debug file for `build_id` under `root`, when the id is long enough
// and `root` is a directory.
[[nodiscard]] core::option::Option<path::PathBuf> locate_build_id(Slice<u8> build_id,
                                                                  path::Path root);
// The debug-link candidates for the object at `path` naming `file_name`, in order.
[[nodiscard]] ::vela::alloc::vec::Vec<path::PathBuf> debuglink_candidates(path::Path path,
                                                                          Slice<u8> file_name,
                                                                          path::Path root);
// The CRC-32 (the polynomial of zlib and the debug link) of `bytes`.
[[nodiscard]] u32 crc32(Slice<u8> bytes);

class Mapping {
 public:
  // None when the file cannot be mapped or parsed.
  [[nodiscard]] static core::option::Option<::vela::alloc::boxed::Box<Mapping>> new_(
      path::Path path, path::Path debug_root = path::Path(DEBUG_ROOT));

  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;

  // Reports the symbols at `svma` (a file address of the object): the DWARF frames, innermost
  // first, or the symbol-table entry when the debug information has none. `bias` is added to
  // table addresses so that they are run-time addresses. Answers how many it reported.
  usize resolve(usize svma, usize bias, void (*report)(const Symbol& s, void* data),
                void* data) const;

  // What was found, for tests: whether DWARF is read, and from a separate file or a
  // supplementary one.
  bool has_dwarf() const { return dwarf_.is_some(); }
  bool uses_separate_debug_file() const { return debug_.is_some() && dwarf_from_debug_; }
  bool has_supplementary() const { return sup_.is_some(); }

  Mapping() = default;

 private:
  // Declared in the order that lets the members drop readers first, mappings last.
  Stash stash_;
  core::option::Option<sys::symbolize::elf::Object> object_;
  core::option::Option<sys::symbolize::elf::Object> debug_;
  core::option::Option<sys::symbolize::elf::Object> sup_;
  core::option::Option<sys::symbolize::elf::Dwarf> dwarf_;
  bool dwarf_from_debug_ = false;
};

}  // namespace vela::std::backtrace::symbolize
