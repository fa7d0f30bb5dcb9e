#include "vela/alloc/fmt/string_write.h"

namespace vela::alloc::string {

core::fmt::Result StringWriter::write_str(Str s) {
  s_->push_str(s);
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
