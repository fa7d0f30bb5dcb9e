// libFuzzer target: the demangler of both name schemes. Every input is offered as it is and
// behind each scheme's prefix; an accepted name must print with and without its hash, and the
// form without the hash may never be longer than the one with it.
//
//   fuzz/fuzz.sh build && fuzz/fuzz.sh run demangle_fuzz -max_total_time=60
//   (the committed seeds are fuzz/corpus/demangle_fuzz)
#include <cstdint>
#include <cstdlib>
#include <string>

#include "vela/alloc/fmt/front_end.h"
#include "vela/std/backtrace/demangle/demangle.h"
#include "vela/std/backtrace/symbol_name.h"

namespace {

void check(const std::string& s) {
  using vela::std::backtrace::demangle::Demangle;
  auto d = Demangle::try_demangle(vela::Str(s.data(), s.size()));
  if (d.is_some()) {
    vela::alloc::string::String full = vela::format("{}", *d);
    vela::alloc::string::String plain = vela::format("{:#}", *d);
    if (plain.len() > full.len()) abort();
  }
  // The whole road of a symbol's name, the C++ demangler included.
  vela::std::backtrace::SymbolName name(
      vela::Slice<vela::u8>(reinterpret_cast<const vela::u8*>(s.data()), s.size()));
  (void)vela::format("{}", name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string s(reinterpret_cast<const char*>(data), size);
  check(s);
  check("_R" + s);
  check("_ZN" + s);
  return 0;
}
