// fmt::Write: the interface of every text sink the format engine writes into.
#pragma once

#include "vela/core/fmt/error.h"
#include "vela/str.h"
#include "vela/types.h"

namespace vela::core::fmt {

struct Arguments;

// A text sink. `write_str` is the one operation a sink must provide; `write_char` and
// `write_fmt` have default forms built on it, and a sink overrides them only when it can do
// better. The order of the three virtual functions is the order of the sink's operation table.
class Write {
 public:
  // Appends `s` to the sink.
  virtual Result write_str(Str s) = 0;
  // Appends one character: by default its UTF-8 encoding through `write_str`.
  virtual Result write_char(char32_t c);
  // Renders `args` into this sink through `core::fmt::write`.
  virtual Result write_fmt(const Arguments& args);

 protected:
  // Sinks are not destroyed through this interface, so the destructor need not be virtual.
  Write() = default;
  Write(const Write&) = default;
  Write& operator=(const Write&) = default;
  ~Write() = default;
};

// Encodes the Unicode scalar value `c` into `buf` and returns the number of bytes (1 to 4).
constexpr usize encode_utf8_raw(char32_t c, char* buf) {
  u32 v = static_cast<u32>(c);
  if (v < 0x80) {
    buf[0] = static_cast<char>(v);
    return 1;
  }
  if (v < 0x800) {
    buf[0] = static_cast<char>(0xC0 | (v >> 6));
    buf[1] = static_cast<char>(0x80 | (v & 0x3F));
    return 2;
  }
  if (v < 0x10000) {
    buf[0] = static_cast<char>(0xE0 | (v >> 12));
    buf[1] = static_cast<char>(0x80 | ((v >> 6) & 0x3F));
    buf[2] = static_cast<char>(0x80 | (v & 0x3F));
    return 3;
  }
  buf[0] = static_cast<char>(0xF0 | (v >> 18));
  buf[1] = static_cast<char>(0x80 | ((v >> 12) & 0x3F));
  buf[2] = static_cast<char>(0x80 | ((v >> 6) & 0x3F));
  buf[3] = static_cast<char>(0x80 | (v & 0x3F));
  return 4;
}

}  // namespace vela::core::fmt
