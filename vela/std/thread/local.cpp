/*
 * Raises the panic for a failed thread-local access and gives AccessError its two texts.
 */
#include "vela/std/thread/local.h"

#include "vela/core/fmt/formatter.h"
#include "vela/core/panicking/panic.h"

namespace vela::std::thread::local {

// LocalKey::with calls this without a location, so a panic from there reports a line inside with,
// not the line that used the key.
void panic_access_error(const Location& loc) {
  core::panicking::panic(
      "cannot access a Thread Local Storage value during or after destruction: AccessError", loc);
}

}  // namespace vela::std::thread::local

namespace vela::core::fmt {

Result Display<std::thread::local::AccessError>::fmt(const std::thread::local::AccessError&,
                                                     Formatter& f) {
  return f.pad("already destroyed");
}

Result Debug<std::thread::local::AccessError>::fmt(const std::thread::local::AccessError&,
                                                   Formatter& f) {
  return f.write_str("AccessError");
}

}  // namespace vela::core::fmt
