/*
 * Reads a Symbol's stored fields back as options and prints them. An empty slice or a zero number
 * stands for "not known" and comes out as None, so callers need not test for those values. File,
 * line and column also require a frame symbol.
 */
#include "vela/std/backtrace/symbolize/symbol.h"

#include "vela/core/fmt/formatter.h"

namespace vela::std::backtrace::symbolize {

using core::option::None;
using core::option::Option;

Option<SymbolName> Symbol::name() const {
  if (name_.is_empty()) return None;
  return Option<SymbolName>(SymbolName(name_));
}

Option<Slice<u8>> Symbol::name_bytes() const {
  if (name_.is_empty()) return None;
  return Option<Slice<u8>>(name_);
}

Option<Slice<u8>> Symbol::filename_raw() const {
  if (kind_ != Kind::Frame || file_.is_empty()) return None;
  return Option<Slice<u8>>(file_);
}

Option<u32> Symbol::lineno() const {
  if (kind_ != Kind::Frame || line_ == 0) return None;
  return Option<u32>(line_);
}

Option<u32> Symbol::colno() const {
  if (kind_ != Kind::Frame || column_ == 0) return None;
  return Option<u32>(column_);
}

}  // namespace vela::std::backtrace::symbolize

namespace vela::core::fmt {

Result Debug<std::backtrace::symbolize::Symbol>::fmt(const std::backtrace::symbolize::Symbol& s,
                                                     Formatter& f) {
  auto d = f.debug_struct("Symbol");
  Option<std::backtrace::SymbolName> name = s.name();
  if (name.is_some()) d.field("name", *name);
  // Passed as a pointer so that it prints as an address, not as a decimal number. It is the one
  // field printed unconditionally.
  const void* addr = reinterpret_cast<const void*>(s.addr());
  d.field("addr", addr);
  Option<u32> line = s.lineno();
  if (line.is_some()) d.field("lineno", *line);
  return d.finish();
}

}  // namespace vela::core::fmt
