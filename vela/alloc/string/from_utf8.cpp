// Strings from bytes.

#include "vela/alloc/string/from_utf8.h"

#include "vela/core/fmt/builders.h"
#include "vela/core/num/fmt_int.h"
#include "vela/core/slice/debug.h"
#include "vela/core/str/lossy.h"
#include "vela/core/str/validations.h"

namespace vela::alloc::string {

namespace {

constexpr Str REPLACEMENT = "\xEF\xBF\xBD";  // U+FFFD

// The lossy string of input whose first chunk is `first` (which has an invalid part) and
// whose remaining chunks `chunks` yields.
String build_lossy(usize input_len, core::str::Utf8Chunk first, core::str::Utf8Chunks& chunks) {
  // A starting size only: one invalid byte can grow to the three of U+FFFD, so the result may be
  // longer than the input.
  String out = String::with_capacity(input_len);
  out.push_str(first.valid());
  out.push_str(REPLACEMENT);
  for (Option<core::str::Utf8Chunk> c = chunks.next(); c.is_some(); c = chunks.next()) {
    out.push_str(c->valid());
    // A chunk can lack an invalid part, as when the input ends in valid text; it gets no
    // replacement.
    if (!c->invalid().is_empty()) out.push_str(REPLACEMENT);
  }
  return out;
}

}  // namespace

core::result::Result<String, FromUtf8Error> from_utf8(vec::Vec<u8>&& bytes) {
  auto checked = core::str::validations::run_utf8_validation(bytes.as_slice());
  // On failure too `bytes` is moved from: its buffer now lives in the error.
  if (checked.is_err()) return Err(FromUtf8Error(::std::move(bytes), checked.error()));
  return Ok(String::from_utf8_unchecked(::std::move(bytes)));
}

CowStr from_utf8_lossy(Slice<u8> bytes) {
  core::str::Utf8Chunks chunks(bytes);
  Option<core::str::Utf8Chunk> first = chunks.next();
  // No chunk at all means there is no text, so the result is an empty borrowed string.
  if (first.is_none()) return CowStr::borrowed(Str());
  // A first chunk without an invalid part covers the whole input. The result points into `bytes`,
  // so it must not outlive them.
  if (first->invalid().is_empty()) return CowStr::borrowed(first->valid());
  // `chunks` has already passed the first chunk, which is why that one is handed over separately.
  return CowStr::owned(build_lossy(bytes.len(), *first, chunks));
}

String from_utf8_lossy_owned(vec::Vec<u8>&& bytes) {
  core::str::Utf8Chunks chunks(bytes.as_slice());
  Option<core::str::Utf8Chunk> first = chunks.next();
  if (first.is_none() || first->invalid().is_empty())
    return String::from_utf8_unchecked(::std::move(bytes));
  // The chunks point into `bytes`, so the vector must not be moved from before the new string is
  // built.
  return build_lossy(bytes.len(), *first, chunks);
}

String FromUtf8Error::into_utf8_lossy() && {
  return from_utf8_lossy_owned(::std::move(bytes_));
}

}  // namespace vela::alloc::string

namespace vela::core::fmt {

Result Display<::vela::alloc::string::FromUtf8Error>::fmt(
    const ::vela::alloc::string::FromUtf8Error& e, Formatter& f) {
  return Display<str::Utf8Error>::fmt(e.utf8_error(), f);
}

Result Debug<::vela::alloc::string::FromUtf8Error>::fmt(
    const ::vela::alloc::string::FromUtf8Error& e, Formatter& f) {
  const Slice<u8> bytes = e.as_bytes();
  return f.debug_struct_field2_finish("FromUtf8Error", "bytes", bytes, "error", e.utf8_error());
}

}  // namespace vela::core::fmt
