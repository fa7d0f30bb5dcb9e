#include "vela/alloc/fmt/string_write.h"

#include "vela/alloc/fmt/copy_bytes.h"

namespace vela::alloc::string {

core::fmt::Result StringWriter::write_str(Str s) {
  // What push_str does (the same reservation, so the same growth), with the inline copy.
  vec::Vec<u8>& v = s_->as_mut_vec();
  usize n = s.len();
  v.reserve(n);
  ::vela::alloc::fmt::detail::copy_bytes(v.data() + v.len(), s.data(), n);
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
