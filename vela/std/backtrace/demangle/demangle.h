// The demangler of the language's symbol names, in both of its schemes.
//
// The legacy scheme nests length-prefixed identifiers between "_ZN" and "E", with `$..$`
// escapes for punctuation, and usually ends with a hash element, "h" and 16 hexadecimal
// digits: _ZN4core3fmt5write17h0123456789abcdefE is core::fmt::write::h0123456789abcdef. The v0
// scheme ("_R...") is a grammar of paths, types and constants with back-references, whose
// crate roots carry disambiguators: _RNvCs1a_4core5write is core[1a]::write.
//
// A name is parsed once when it is offered (try_demangle) and printed by walking it again, so a
// Demangle only borrows the text. Printing "with the hash" shows the legacy hash element and
// the v0 crate disambiguators; without it they are left out. Every walk is bounded (nesting
// depth, the work done, the length of the output), so any input, however hostile, is either
// accepted or refused in bounded time and stack.
#pragma once

#include "vela/core/fmt/error.h"
#include "vela/core/fmt/write.h"
#include "vela/core/option/option.h"
#include "vela/core/str/str.h"
#include "vela/types.h"

namespace vela::std::backtrace::demangle {

enum class Scheme : u8 { Legacy, V0 };

class Demangle {
 public:
  // The parsed name, or none when `s` follows neither scheme.
  [[nodiscard]] static core::option::Option<Demangle> try_demangle(Str s);

  Scheme scheme() const { return scheme_; }
  // The whole text that was offered.
  Str original() const { return original_; }
  // What follows the name itself: a "." suffix such as ".cold" or ".llvm.1234", or empty.
  Str suffix() const { return suffix_; }

  // Writes the demangled name, with or without the hash. A compiler's ".llvm." suffix is never
  // shown; any other suffix follows the name as it is.
  core::fmt::Result write(core::fmt::Write& out, bool with_hash) const;

 private:
  Demangle(Scheme scheme, Str original, Str body, Str suffix)
      : scheme_(scheme), original_(original), body_(body), suffix_(suffix) {}

  Scheme scheme_;
  Str original_;
  Str body_;  // after the prefix, up to the suffix
  Str suffix_;
};

// The schemes one by one: the body of an accepted name (after the prefix, without the
// suffix) and its suffix, or none.
struct Parsed {
  Str body;
  Str suffix;
};
[[nodiscard]] core::option::Option<Parsed> parse_legacy(Str s);
[[nodiscard]] core::option::Option<Parsed> parse_v0(Str s);
// Print a body accepted by the parser above. Answer false on a sink error (or, for a body the
// parser did not accept, on the first malformed part).
bool write_legacy(Str body, bool with_hash, core::fmt::Write* out);
bool write_v0(Str body, bool with_hash, core::fmt::Write* out);

}  // namespace vela::std::backtrace::demangle

namespace vela::core::fmt {
class Formatter;
template <class T>
struct Display;
// The name with its hash; the alternate form ({:#}) without it.
template <>
struct Display<std::backtrace::demangle::Demangle> {
  static Result fmt(const std::backtrace::demangle::Demangle& d, Formatter& f);
};
}  // namespace vela::core::fmt
