/*
 * Lets a sink that implements only `write_str` also take characters and formatted arguments.
 */
#include "vela/core/fmt/write.h"

#include "vela/core/fmt/arguments.h"

namespace vela::core::fmt {

Result Write::write_char(char32_t c) {
  // UTF-8 needs at most four bytes.
  char buf[4];
  usize n = char_::encode_utf8(c, buf);
  return write_str(Str(buf, n));
}

Result Write::write_fmt(const Arguments& args) {
  return core::fmt::write(*this, args);
}

}  // namespace vela::core::fmt
