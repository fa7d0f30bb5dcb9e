#include "vela/std/panic/backtrace_style.h"

#include "vela/core/str/str.h"
#include "vela/core/sync/atomic.h"
#include "vela/std/sys/pal/unix/os.h"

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
  // Read straight from the C environment; this is the one place the variable is consulted.
  const char* value = sys::pal::unix::os::getenv("VELA_BACKTRACE");
  if (value == nullptr) return BacktraceStyle::Off;
  if (Str(value) == "full") return BacktraceStyle::Full;
  if (Str(value) == "0") return BacktraceStyle::Off;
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
