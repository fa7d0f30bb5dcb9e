// Feature names.

#include "vela/std_detect/detect/arch/x86.h"

#include "vela/core/panic/location.h"
#include "vela/core/panicking/panic.h"

namespace vela::std_detect::detect::arch::x86 {

namespace {

// Where a report of the closing value says the panic happened: a fixed place, the same in
// every build.
constexpr core::panic::location::Location UNREACHABLE_AT{
    Str("library/std_detect/src/detect/arch/x86"), 18, 1};

}  // namespace

Str Feature::to_str() const {
  if (v_ >= _last)
    core::panicking::panic("internal error: entered unreachable code", UNREACHABLE_AT);
  return Str(FEATURE_NAMES[v_]);
}

}  // namespace vela::std_detect::detect::arch::x86
