// String as a formatting sink, and Display and Debug of String.
#pragma once

#include "vela/alloc/string/string.h"
#include "vela/core/fmt/arguments.h"
#include "vela/core/fmt/formatter.h"
#include "vela/core/fmt/write.h"

namespace vela::alloc::string {

// Appends everything written to the string it refers to. Appending never fails (running out
// of memory goes to the allocation-error hook), so neither does any write.
class StringWriter final : public core::fmt::Write {
 public:
  explicit StringWriter(String& s) : s_(&s) {}

  core::fmt::Result write_str(Str s) override;
  core::fmt::Result write_char(char32_t c) override;
  core::fmt::Result write_fmt(const core::fmt::Arguments& args) override;

  String& string() const { return *s_; }

 private:
  String* s_;
};

}  // namespace vela::alloc::string

namespace vela::core::fmt {

template <>
struct Display<::vela::alloc::string::String> {
  static Result fmt(const ::vela::alloc::string::String& s, Formatter& f) {
    return f.pad(s.as_str());
  }
};
// As its Str: quoted, with escapes.
template <>
struct Debug<::vela::alloc::string::String> {
  static Result fmt(const ::vela::alloc::string::String& s, Formatter& f) {
    return Debug<Str>::fmt(s.as_str(), f);
  }
};

}  // namespace vela::core::fmt
