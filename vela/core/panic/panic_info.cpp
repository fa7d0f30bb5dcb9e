#include "vela/core/panic/panic_info.h"

#include "vela/core/fmt/arguments.h"
#include "vela/core/fmt/formatter.h"

namespace vela::core::fmt {

Result Display<panic::PanicInfo>::fmt(const panic::PanicInfo& info, Formatter& f) {
  VELA_FMT_TRY(f.write_str("panicked at "));
  VELA_FMT_TRY(Display<panic::Location>::fmt(info.location(), f));
  VELA_FMT_TRY(f.write_str(":\n"));
  return f.write_fmt(info.message());
}

}  // namespace vela::core::fmt
