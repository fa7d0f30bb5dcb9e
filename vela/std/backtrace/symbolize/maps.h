// MapsEntry: one line of /proc/self/maps, which names the main program's file.
//
//   55d0c3a4b000-55d0c3a4c000 r--p 00000000 08:01 1234567    /usr/bin/prog
//
// Fields are separated by runs of spaces; the path name is the rest of the line (it may be
// empty, contain spaces or end in " (deleted)"). Parse errors are fixed texts.
#pragma once

#include "vela/alloc/vec/vec.h"
#include "vela/array.h"
#include "vela/core/result/result.h"
#include "vela/core/str/str.h"
#include "vela/slice.h"
#include "vela/types.h"

namespace vela::std::backtrace::symbolize {

struct MapsEntry {
  usize start;
  usize end;
  Array<u8, 4> perms;
  usize offset;
  usize dev_major;
  usize dev_minor;
  usize inode;
  Slice<u8> pathname;  // borrowed from the parsed text

  // Parses one line (without its newline). Errors: "Couldn't find address", "Couldn't find
  // permissions", "Couldn't find offset", "Couldn't find dev", "Couldn't find inode",
  // "Couldn't parse address range", "Couldn't parse hex number", "Couldn't parse dev",
  // "too many perms", "insufficient perms".
  [[nodiscard]] static core::result::Result<MapsEntry, Str> parse(Slice<u8> line);

  bool contains(usize addr) const { return start <= addr && addr < end; }
};

// Every line of a maps file; the first malformed line is the error.
[[nodiscard]] core::result::Result<::vela::alloc::vec::Vec<MapsEntry>, Str> parse_maps(
    Slice<u8> text);

}  // namespace vela::std::backtrace::symbolize
