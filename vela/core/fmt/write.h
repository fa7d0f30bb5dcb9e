// fmt::Write: the interface of every text sink the format engine writes into.
#pragma once

#include "vela/core/char/encode_utf8.h"
#include "vela/core/fmt/error.h"
#include "vela/core/str/str.h"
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

}  // namespace vela::core::fmt
