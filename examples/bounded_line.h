// read_line_bounded: a line from a buffered reader, but never more than a given number of
// bytes, so that a peer cannot make the examples hold an endless line in memory.
#pragma once

#include "vela/alloc/vec/vec.h"
#include "vela/core/slice/memchr.h"
#include "vela/std/io/error.h"

namespace examples {

// Appends bytes of `in` to `line` up to and including the next '\n', or until `line` holds
// `max` bytes, or to the end of input; returns how many it appended (0 at the end of input).
template <class BufReader>
vela::std::io::Result<vela::usize> read_line_bounded(BufReader& in, vela::Vec<vela::u8>& line,
                                                     vela::usize max) {
  vela::usize appended = 0;
  while (line.len() < max) {
    auto available = in.fill_buf();
    if (available.is_err()) {
      if (available.error().is_interrupted()) continue;
      return vela::Err(static_cast<vela::std::io::Error&&>(available.error()));
    }
    vela::Slice<vela::u8> bytes = *available;
    if (bytes.is_empty()) break;
    auto newline = vela::core::slice::memchr::memchr('\n', bytes);
    vela::usize take = newline.is_some() ? *newline + 1 : bytes.len();
    if (take > max - line.len()) take = max - line.len();
    line.extend_from_slice(bytes.slice_to(take));
    in.consume(take);
    appended += take;
    if (line.last() == '\n') break;
  }
  return vela::Ok(appended);
}

}  // namespace examples
