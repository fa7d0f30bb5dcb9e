#include "vela/std/panic/backtrace_style.h"

#include "vela/core/sync/atomic.h"
#include "vela/std/env/vars.h"

namespace vela::std::panic {
namespace {

// 0: not yet decided; otherwise the style + 1.
Atomic<u8> SHOULD_CAPTURE{0};

core::option::Option<BacktraceStyle> from_cache(u8 value) {
  switch (value) {
    case 1:
      return BacktraceStyle::Short;
    case 2:
      return BacktraceStyle::Full;
    case 3:
      return BacktraceStyle::Off;
    default:
      return core::option::None;
  }
}

BacktraceStyle from_environment() {
  // Read under the environment lock like every other variable, so a thread setting variables
  // meanwhile cannot move the table under the read.
  Option<ffi::OsString> value = env::var_os("VELA_BACKTRACE");
  if (value.is_none()) return BacktraceStyle::Off;
  if (*value == ffi::OsStr("full")) return BacktraceStyle::Full;
  if (*value == ffi::OsStr("0")) return BacktraceStyle::Off;
  return BacktraceStyle::Short;
}

}  // namespace

core::option::Option<BacktraceStyle> get_backtrace_style() {
  u8 cached = SHOULD_CAPTURE.load(Ordering::Acquire);
  if (cached != 0) return from_cache(cached);
  BacktraceStyle style = from_environment();
  u8 expected = 0;
  u8 desired = static_cast<u8>(static_cast<u8>(style) + 1);
  if (SHOULD_CAPTURE.compare_exchange_strong(expected, desired, Ordering::AcqRel,
                                             Ordering::Acquire))
    return style;
  // Another thread decided first: its answer stands.
  return from_cache(expected);
}

void set_backtrace_style(BacktraceStyle style) {
  SHOULD_CAPTURE.store(static_cast<u8>(static_cast<u8>(style) + 1), Ordering::Release);
}

}  // namespace vela::std::panic
