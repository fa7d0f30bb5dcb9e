// Feature names.

#include "vela/std_detect/detect/arch/x86.h"

#include "vela/core/panicking/panic.h"

namespace vela::std_detect::detect::arch::x86 {

Str Feature::to_str() const {
  // FEATURE_NAMES has no entry at _last, so this check must precede the lookup to keep the index
  // in bounds.
  if (v_ >= _last) core::panicking::panic("internal error: entered unreachable code");
  return Str(FEATURE_NAMES[v_]);
}

}  // namespace vela::std_detect::detect::arch::x86
