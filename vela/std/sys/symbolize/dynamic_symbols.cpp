/*
 * Wraps dladdr to map an address to a symbol's name and start, borrowing the name rather than
 * copying it.
 */
#include "vela/std/sys/symbolize/dynamic_symbols.h"

#include <dlfcn.h>

namespace vela::std::sys::symbolize::dynamic_symbols {

core::option::Option<DynamicSymbol> symbol_for(usize addr) {
  Dl_info info;
  // dladdr can find the object yet no symbol, leaving dli_sname null.
  if (::dladdr(reinterpret_cast<void*>(addr), &info) == 0 || info.dli_sname == nullptr)
    return core::option::None;
  Slice<u8> name(reinterpret_cast<const u8*>(info.dli_sname), __builtin_strlen(info.dli_sname));
  return core::option::Option<DynamicSymbol>(
      DynamicSymbol{name, reinterpret_cast<usize>(info.dli_saddr)});
}

}  // namespace vela::std::sys::symbolize::dynamic_symbols
