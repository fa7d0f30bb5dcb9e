// SymbolName: the printable name of a symbol, from the raw bytes of its mangled name.
//
// Bytes that are valid UTF-8 and follow one of the language's schemes print demangled: with the
// hash in the plain form, without it in the alternate form ({:#}). A C++ name ("_Z...") prints
// as the C++ runtime demangles it, the same in both forms. Anything else prints as the raw
// bytes: each valid UTF-8 run as it is and U+FFFD for each broken sequence.
#pragma once

#include "vela/alloc/string/string.h"
#include "vela/core/fmt/error.h"
#include "vela/core/option/option.h"
#include "vela/slice.h"
#include "vela/std/backtrace/demangle/demangle.h"

namespace vela::std::backtrace {

class SymbolName {
 public:
  // Borrows `bytes`, which must outlive the name.
  explicit SymbolName(Slice<u8> bytes);

  SymbolName(SymbolName&&) = default;
  SymbolName& operator=(SymbolName&&) = default;

  Slice<u8> as_bytes() const { return bytes_; }
  // The raw name as text when it is valid UTF-8 (the mangled form, not the demangled one).
  [[nodiscard]] core::option::Option<Str> as_str() const { return text_; }
  // The parsed name when it follows one of the language's schemes.
  const core::option::Option<demangle::Demangle>& demangled() const { return demangled_; }
  // The C++ runtime's rendering of a C++ name.
  const core::option::Option<::vela::alloc::string::String>& cxx() const { return cxx_; }

 private:
  Slice<u8> bytes_;
  core::option::Option<Str> text_;
  core::option::Option<demangle::Demangle> demangled_;
  core::option::Option<::vela::alloc::string::String> cxx_;
};

}  // namespace vela::std::backtrace

namespace vela::core::fmt {
class Formatter;
template <class T>
struct Display;
template <class T>
struct Debug;
template <>
struct Display<std::backtrace::SymbolName> {
  static Result fmt(const std::backtrace::SymbolName& name, Formatter& f);
};
// The Display text quoted as a text's Debug form.
template <>
struct Debug<std::backtrace::SymbolName> {
  static Result fmt(const std::backtrace::SymbolName& name, Formatter& f);
};
}  // namespace vela::core::fmt
