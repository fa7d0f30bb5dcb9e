// Helpers shared by the lock tests: panic texts and formatted values as std::string.
#pragma once

#include <string>

#include "vela/format.h"
#include "vela/std/panic/catch_unwind.h"
#include "vela/std/panicking/payloads.h"

namespace vela::test {

inline ::std::string S(const vela::String& s) {
  return ::std::string(s.data(), s.len());
}

// The message of the panic that `f` raises, or "<no panic>".
template <class F>
::std::string panic_text(F&& f) {
  auto r = vela::std::panic::catch_unwind(f);
  if (r.is_ok()) return "<no panic>";
  vela::Str s = vela::std::panicking::payload_as_str(vela::core::panic::AnyRef::of_box(r.error()));
  return ::std::string(s.data(), s.len());
}

}  // namespace vela::test
