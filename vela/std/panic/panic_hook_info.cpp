/*
 * Turns a panic's payload into text when it holds a Str or a String, and builds the display form
 * on top of that: the location first, then the text if there is one.
 */
#include "vela/std/panic/panic_hook_info.h"

#include "vela/alloc/string/string.h"
#include "vela/core/fmt/formatter.h"

namespace vela::std::panic {

core::option::Option<Str> PanicHookInfo::payload_as_str() const {
  if (const Str* s = payload_.downcast_ref<Str>()) return *s;
  if (const ::vela::alloc::string::String* s =
          payload_.downcast_ref<::vela::alloc::string::String>())
    return s->as_str();
  return core::option::None;
}

}  // namespace vela::std::panic

namespace vela::core::fmt {

Result Display<std::panic::PanicHookInfo>::fmt(const std::panic::PanicHookInfo& info,
                                               Formatter& f) {
  VELA_FMT_TRY(f.write_str("panicked at "));
  VELA_FMT_TRY(Display<panic::Location>::fmt(info.location(), f));
  core::option::Option<Str> text = info.payload_as_str();
  // A payload of another type, such as the int 3, ends the output right after the location, with
  // no colon or newline.
  if (text.is_some()) {
    VELA_FMT_TRY(f.write_str(":\n"));
    VELA_FMT_TRY(f.write_str(*text));
  }
  return ok();
}

}  // namespace vela::core::fmt
