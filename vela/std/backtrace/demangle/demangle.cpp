/*
 * Recognizes a symbol by offering it to the legacy parser and then to the v0 one, keeping the body
 * and suffix that the accepting parser cut out. Printing hands that body to the writer of the same
 * scheme, then decides separately whether the suffix follows. Display reaches it through the
 * formatter's sink, with the alternate flag turning the hash off.
 */
#include "vela/std/backtrace/demangle/demangle.h"
#include "vela/core/str/methods.h"

#include "vela/core/fmt/formatter.h"

namespace vela::std::backtrace::demangle {

core::option::Option<Demangle> Demangle::try_demangle(Str s) {
  if (core::option::Option<Parsed> p = parse_legacy(s); p.is_some())
    return core::option::Option<Demangle>(Demangle(Scheme::Legacy, s, p->body, p->suffix));
  if (core::option::Option<Parsed> p = parse_v0(s); p.is_some())
    return core::option::Option<Demangle>(Demangle(Scheme::V0, s, p->body, p->suffix));
  return core::option::None;
}

core::fmt::Result Demangle::write(core::fmt::Write& out, bool with_hash) const {
  bool ok = scheme_ == Scheme::Legacy ? write_legacy(body_, with_hash, &out)
                                      : write_v0(body_, with_hash, &out);
  // Returns before the suffix; whatever already reached the sink is not taken back.
  if (!ok) return core::fmt::err();
  // The code generator's own suffix names a copy made for its internal purposes, not the user's.
  if (suffix_.is_empty() || suffix_.starts_with(".llvm.")) return core::fmt::ok();
  return out.write_str(suffix_);
}

}  // namespace vela::std::backtrace::demangle

namespace vela::core::fmt {

Result Display<std::backtrace::demangle::Demangle>::fmt(const std::backtrace::demangle::Demangle& d,
                                                        Formatter& f) {
  return d.write(f.sink(), !f.flag_alternate());
}

}  // namespace vela::core::fmt
