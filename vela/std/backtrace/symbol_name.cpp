/*
 * Works out once, at construction, how a symbol's bytes can be read, and leaves the choice of text
 * to the Display code. That tries the language's own demangling, then the C++ one, then the raw
 * bytes, so a name that fits neither scheme still prints.
 */
#include "vela/std/backtrace/symbol_name.h"

#include "vela/alloc/fmt/front_end.h"
#include "vela/core/fmt/formatter.h"
#include "vela/core/str/lossy.h"
#include "vela/core/str/validations.h"
#include "vela/std/sys/backtrace/cxx_demangle.h"

namespace vela::std::backtrace {

SymbolName::SymbolName(Slice<u8> bytes) : bytes_(bytes) {
  auto text = core::str::from_utf8(bytes);
  // Leaves every option empty, which sends the printer to the raw bytes.
  if (text.is_err()) return;
  text_ = *text;
  demangled_ = demangle::Demangle::try_demangle(*text);
  // Tried only after the first scheme fails, so at most one of the two is set.
  if (demangled_.is_none()) cxx_ = sys::backtrace::cxx_demangle(*text);
}

}  // namespace vela::std::backtrace

namespace vela::core::fmt {

Result Display<std::backtrace::SymbolName>::fmt(const std::backtrace::SymbolName& name,
                                                Formatter& f) {
  if (name.demangled().is_some())
    return Display<std::backtrace::demangle::Demangle>::fmt(*name.demangled(), f);
  if (name.cxx().is_some()) return f.write_str(name.cxx()->as_str());
  for (core::str::lossy::Utf8Chunk chunk : core::str::lossy::Utf8Chunks(name.as_bytes())) {
    VELA_FMT_TRY(f.write_str(chunk.valid()));
    // The bytes 'a', 0xFF, 'b' print as a, U+FFFD, b.
    if (!chunk.invalid().is_empty()) VELA_FMT_TRY(f.write_char(U'\uFFFD'));
  }
  return ok();
}

Result Debug<std::backtrace::SymbolName>::fmt(const std::backtrace::SymbolName& name,
                                              Formatter& f) {
  ::vela::alloc::string::String text = ::vela::format("{}", name);
  // The text was made with "{}", so the plain form is quoted even when f asks for the alternate
  // one.
  return Debug<Str>::fmt(text.as_str(), f);
}

}  // namespace vela::core::fmt
