// The dynamic linker's view of an address (dladdr): the symbolizer's last resort when the
// object-file reader is missing. Only exported symbols are known this way, and no file or line.
#pragma once

#include "vela/core/option/option.h"
#include "vela/slice.h"
#include "vela/types.h"

namespace vela::std::sys::symbolize::dynamic_symbols {

struct DynamicSymbol {
  // The symbol's name, in the dynamic symbol table of a loaded object (lives while it stays
  // loaded).
  Slice<u8> name;
  usize address;
};

// The exported symbol whose range holds `addr`, if the dynamic linker knows one.
[[nodiscard]] core::option::Option<DynamicSymbol> symbol_for(usize addr);

}  // namespace vela::std::sys::symbolize::dynamic_symbols
