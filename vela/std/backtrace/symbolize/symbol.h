// Symbol: what resolution reports for an address, one per function level.
//
// A frame symbol comes from debug information (a function, and where known its file, line and
// column); a table symbol from the object's symbol table (a name and the function's address
// only). Both borrow the parsed object's bytes and are valid only inside the callback.
#pragma once

#include "vela/core/fmt/error.h"
#include "vela/core/option/option.h"
#include "vela/slice.h"
#include "vela/std/backtrace/symbol_name.h"
#include "vela/types.h"

namespace vela::std::backtrace::symbolize {

class Symbol {
 public:
  enum class Kind : u8 { Frame, Table };

  static Symbol frame(usize addr, Slice<u8> name, Slice<u8> file, u32 line, u32 column) {
    return Symbol(Kind::Frame, addr, name, file, line, column);
  }
  static Symbol table(usize addr, Slice<u8> name) {
    return Symbol(Kind::Table, addr, name, Slice<u8>(), 0, 0);
  }

  Kind kind() const { return kind_; }
  // The function's name, when the information gives one.
  [[nodiscard]] core::option::Option<SymbolName> name() const;
  [[nodiscard]] core::option::Option<Slice<u8>> name_bytes() const;
  // The resolved address (frame symbols) or the function's start (table symbols).
  usize addr() const { return addr_; }
  // The file name's bytes: only frame symbols that have one.
  [[nodiscard]] core::option::Option<Slice<u8>> filename_raw() const;
  [[nodiscard]] core::option::Option<u32> lineno() const;
  [[nodiscard]] core::option::Option<u32> colno() const;

 private:
  Symbol(Kind kind, usize addr, Slice<u8> name, Slice<u8> file, u32 line, u32 column)
      : kind_(kind), addr_(addr), name_(name), file_(file), line_(line), column_(column) {}

  Kind kind_;
  usize addr_;
  Slice<u8> name_;
  Slice<u8> file_;
  u32 line_;
  u32 column_;
};

}  // namespace vela::std::backtrace::symbolize

namespace vela::core::fmt {
class Formatter;
template <class T>
struct Debug;
// Symbol { name: "...", addr: 0x..., lineno: 12 }, each field only when known.
template <>
struct Debug<std::backtrace::symbolize::Symbol> {
  static Result fmt(const std::backtrace::symbolize::Symbol& s, Formatter& f);
};
}  // namespace vela::core::fmt
