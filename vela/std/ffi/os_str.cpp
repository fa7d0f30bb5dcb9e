// Operating-system strings: conversions to text, slicing and the text forms.

#include "vela/std/ffi/os_str.h"

#include <cstdint>

#include "vela/alloc/string/from_utf8.h"
#include "vela/core/fmt/formatter.h"
#include "vela/core/fmt/front_end.h"
#include "vela/core/str/debug.h"
#include "vela/core/str/lossy.h"
#include "vela/core/str/validations.h"

namespace vela::std::ffi::os_str {

namespace {

inline bool is_ascii(u8 b) {
  return b < 0x80;
}

OsString map_ascii(OsStr s, u8 from, u8 to) {
  OsString out = OsString::from(s);
  ::vela::alloc::vec::Vec<u8> bytes = ::std::move(out).into_encoded_bytes();
  // Keeps the letter's distance from the start of its alphabet: 'C' is 67, and 67 - 65 + 97 is 99,
  // 'c'. Bytes of multi-byte sequences are 0x80 or above, outside both ranges, so they stay as
  // they are.
  for (u8& b : bytes)
    if (b >= from && b <= from + 25) b = static_cast<u8>(b - from + to);
  return OsString::from_encoded_bytes_unchecked(::std::move(bytes));
}

// Whether a UTF-8 sequence begins right at `index` or ends right before it. A sequence is at
// most four bytes long, so four bytes on either side decide.
bool is_boundary_slow(Slice<u8> bytes, usize index) {
  const usize after_len = bytes.len() - index < 4 ? bytes.len() - index : 4;
  auto after = core::str::from_utf8(bytes.unchecked_slice(index, index + after_len));
  // The window may cut a later sequence short, so a whole first one is enough: C3 A9 E2 82 is
  // invalid as a unit but valid up to 2.
  if (after.is_ok() || after.error().valid_up_to() != 0) return true;
  const usize max_before = index < 4 ? index : 4;
  // Starts at 2 because the caller has already accepted an ASCII neighbour, the only one-byte
  // sequence. For index 1 in C3 A9 the loop does not run and the index is refused.
  for (usize len = 2; len <= max_before; ++len) {
    if (core::str::from_utf8(bytes.unchecked_slice(index - len, index)).is_ok()) return true;
  }
  return false;
}

}  // namespace

Option<Str> OsStr::to_str() const {
  auto text = core::str::from_utf8(as_encoded_bytes());
  if (text.is_err()) return None;
  return text.value();
}

::vela::alloc::string::CowStr OsStr::to_string_lossy() const {
  return ::vela::alloc::string::from_utf8_lossy(as_encoded_bytes());
}

OsString OsStr::to_os_string() const {
  return OsString::from(*this);
}

OsString OsStr::to_ascii_lowercase() const {
  return map_ascii(*this, 'A', 'a');
}

OsString OsStr::to_ascii_uppercase() const {
  return map_ascii(*this, 'a', 'A');
}

OsStr OsStr::slice(usize start, usize end) const {
  // Runs before the boundary checks and ensures that end - start cannot wrap.
  if (start > end || end > len_) core::slice::index::slice_index_fail(start, end, len_);
  check_public_boundary(start);
  check_public_boundary(end);
  return OsStr(ptr_ + start, end - start);
}

void OsStr::check_public_boundary(usize index) const {
  // Leaving here for both ends keeps the reads of index - 1 and index below within the string.
  if (index == 0 || index == len_) return;
  if (index > len_) core::slice::index::slice_index_fail(index, index, len_);
  // An ASCII byte is never part of a longer sequence, so either side of it is a boundary.
  if (is_ascii(data()[index - 1]) || is_ascii(data()[index])) return;
  if (!is_boundary_slow(as_encoded_bytes(), index))
    vela::panic("byte index {} is not an OsStr boundary", index);
}

void OsString::push(OsStr s) {
  // Compared as integers because ordering pointers into unrelated buffers is unspecified.
  const auto start = reinterpret_cast<::std::uintptr_t>(inner_.data());
  const auto p = reinterpret_cast<::std::uintptr_t>(s.data());
  if (!s.is_empty() && p >= start && p < start + inner_.capacity()) {
    // Growing would free the bytes being copied: copy them out first.
    ::vela::alloc::vec::Vec<u8> copy =
        ::vela::alloc::vec::Vec<u8>::from_slice(s.as_encoded_bytes());
    inner_.extend_from_slice(copy.as_slice());
    return;
  }
  inner_.extend_from_slice(s.as_encoded_bytes());
}

core::result::Result<::vela::alloc::string::String, OsString> OsString::into_string() && {
  // Validates before moving, so a failure returns the string with its contents intact.
  if (core::str::from_utf8(inner_.as_slice()).is_err()) return Err(::std::move(*this));
  return Ok(::vela::alloc::string::String::from_utf8_unchecked(::std::move(inner_)));
}

::vela::alloc::boxed::Box<OsStr> OsString::into_boxed_os_str() && {
  // The box promises a capacity equal to its length.
  inner_.shrink_to_fit();
  return ::vela::alloc::boxed::Box<OsStr>(::std::move(inner_));
}

core::fmt::Result OsStringWriter::write_str(Str s) {
  s_->push(s);
  return core::fmt::ok();
}

}  // namespace vela::std::ffi::os_str

namespace vela::core::fmt {

Result Display<::vela::std::ffi::os_str::OsStr>::fmt(const ::vela::std::ffi::os_str::OsStr& s,
                                                     Formatter& f) {
  // Padded here so that a width still applies to an empty string.
  if (s.is_empty()) return f.pad("");
  str::lossy::Utf8Chunks chunks(s.as_encoded_bytes());
  for (auto chunk = chunks.next(); chunk.is_some(); chunk = chunks.next()) {
    // The last run of valid text is the one that the formatter's options shape.
    if (chunk->invalid().is_empty()) return f.pad(chunk->valid());
    VELA_FMT_TRY(f.write_str(chunk->valid()));
    VELA_FMT_TRY(f.write_char(U'\uFFFD'));
  }
  // Reached when the bytes end in a broken sequence: "a\xFF" writes a and U+FFFD, and no width is
  // applied.
  return ok();
}

Result Debug<::vela::std::ffi::os_str::OsStr>::fmt(const ::vela::std::ffi::os_str::OsStr& s,
                                                   Formatter& f) {
  return Debug<str::lossy::Debug>::fmt(str::lossy::Debug{s.as_encoded_bytes()}, f);
}

}  // namespace vela::core::fmt
