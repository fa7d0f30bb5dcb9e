/*
 * Turns the text of a maps listing into MapsEntry values. parse_maps cuts the text at newlines and
 * hands each non-empty line to MapsEntry::parse, which takes fields off a Fields cursor from left
 * to right and decodes them with split_at and parse_radix. No text is copied: the path name in an
 * entry points into the caller's buffer, so that buffer must outlive the entries.
 */
#include "vela/std/backtrace/symbolize/maps.h"

namespace vela::std::backtrace::symbolize {
namespace {

using core::result::Err;
using core::result::Ok;
using core::result::Result;

// A cursor over one line that hands out space-separated fields.
struct Fields {
  Slice<u8> line;
  usize at = 0;

  void skip_spaces() {
    while (at < line.len() && line[at] == ' ') ++at;
  }
  // The next field, empty at the end of the line.
  Slice<u8> next() {
    skip_spaces();
    usize start = at;
    while (at < line.len() && line[at] != ' ') ++at;
    return Slice<u8>(line.data() + start, at - start);
  }
  Slice<u8> rest() {
    skip_spaces();
    return Slice<u8>(line.data() + at, line.len() - at);
  }
};

bool parse_radix(Slice<u8> digits, u32 radix, usize& out) {
  // Allows 16 hex or 20 decimal digits, the longest forms of a 64-bit value; leading zeros count
  // towards the limit.
  if (digits.is_empty() || digits.len() > 16 + (radix == 10 ? 4 : 0)) return false;
  usize v = 0;
  for (u8 c : digits) {
    u32 d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (radix == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (radix == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    // Tests before multiplying, so that v * radix + d cannot wrap. The 20-digit limit alone would
    // still let 99999999999999999999 through.
    if (v > (~usize{0} - d) / radix) return false;
    v = v * radix + d;
  }
  out = v;
  return true;
}

// Splits `field` at the first `sep`.
bool split_at(Slice<u8> field, u8 sep, Slice<u8>& a, Slice<u8>& b) {
  // Only the first separator counts, so later ones stay in `b`; "08:01" gives "08" and "01".
  // Either half may be empty, which parse_radix then rejects.
  for (usize i = 0; i < field.len(); ++i) {
    if (field[i] == sep) {
      a = Slice<u8>(field.data(), i);
      b = Slice<u8>(field.data() + i + 1, field.len() - i - 1);
      return true;
    }
  }
  return false;
}

}  // namespace

Result<MapsEntry, Str> MapsEntry::parse(Slice<u8> line) {
  Fields fields{line};
  Slice<u8> range = fields.next();
  if (range.is_empty()) return Err(Str("Couldn't find address"));
  Slice<u8> perms = fields.next();
  if (perms.is_empty()) return Err(Str("Couldn't find permissions"));
  Slice<u8> offset = fields.next();
  if (offset.is_empty()) return Err(Str("Couldn't find offset"));
  Slice<u8> dev = fields.next();
  if (dev.is_empty()) return Err(Str("Couldn't find dev"));
  Slice<u8> inode = fields.next();
  if (inode.is_empty()) return Err(Str("Couldn't find inode"));

  MapsEntry e{};
  Slice<u8> lo, hi;
  if (!split_at(range, '-', lo, hi)) return Err(Str("Couldn't parse address range"));
  if (!parse_radix(lo, 16, e.start) || !parse_radix(hi, 16, e.end))
    return Err(Str("Couldn't parse hex number"));
  // The copy below reads exactly four bytes, so both length checks must come before it.
  if (perms.len() > 4) return Err(Str("too many perms"));
  if (perms.len() < 4) return Err(Str("insufficient perms"));
  for (usize i = 0; i < 4; ++i) e.perms.items[i] = perms[i];
  if (!parse_radix(offset, 16, e.offset)) return Err(Str("Couldn't parse hex number"));
  Slice<u8> major, minor;
  if (!split_at(dev, ':', major, minor)) return Err(Str("Couldn't parse dev"));
  if (!parse_radix(major, 16, e.dev_major) || !parse_radix(minor, 16, e.dev_minor))
    return Err(Str("Couldn't parse hex number"));
  if (!parse_radix(inode, 10, e.inode)) return Err(Str("Couldn't parse hex number"));
  // Taken last, because the cursor now stands just after the inode. Spaces inside the path are
  // kept, and a line without one gives an empty slice.
  e.pathname = fields.rest();
  return Ok(e);
}

Result<::vela::alloc::vec::Vec<MapsEntry>, Str> parse_maps(Slice<u8> text) {
  ::vela::alloc::vec::Vec<MapsEntry> out;
  usize start = 0;
  while (start < text.len()) {
    usize end = start;
    while (end < text.len() && text[end] != '\n') ++end;
    if (end > start) {
      Result<MapsEntry, Str> e = MapsEntry::parse(Slice<u8>(text.data() + start, end - start));
      if (e.is_err()) return Err(e.error());
      out.push(*e);
    }
    // Steps over the newline. After a last line without one, start becomes text.len() + 1, which
    // still ends the loop.
    start = end + 1;
  }
  return Ok(::std::move(out));
}

}  // namespace vela::std::backtrace::symbolize
