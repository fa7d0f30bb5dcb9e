#include "vela/alloc/fmt/string_write.h"

#include <cstring>

namespace vela::alloc::string {

namespace {

// Copies `n` bytes; the short lengths that formatting mostly writes are done with a few fixed
// size (so inline) copies, which may overlap, instead of a call to memcpy.
inline void copy_bytes(u8* dst, const char* src, usize n) {
  if (n > 16) {
    ::std::memcpy(dst, src, n);
  } else if (n >= 8) {
    ::std::memcpy(dst, src, 8);
    ::std::memcpy(dst + n - 8, src + n - 8, 8);
  } else if (n >= 4) {
    ::std::memcpy(dst, src, 4);
    ::std::memcpy(dst + n - 4, src + n - 4, 4);
  } else {
    for (usize i = 0; i < n; ++i) dst[i] = static_cast<u8>(src[i]);
  }
}

}  // namespace

core::fmt::Result StringWriter::write_str(Str s) {
  // What push_str does (the same reservation, so the same growth), with the inline copy.
  vec::Vec<u8>& v = s_->as_mut_vec();
  usize n = s.len();
  v.reserve(n);
  copy_bytes(v.data() + v.len(), s.data(), n);
  v.set_len(v.len() + n);
  return core::fmt::ok();
}

core::fmt::Result StringWriter::write_char(char32_t c) {
  s_->push(c);
  return core::fmt::ok();
}

core::fmt::Result StringWriter::write_fmt(const core::fmt::Arguments& args) {
  return core::fmt::write(*this, args);
}

}  // namespace vela::alloc::string
