/*
 * Keeps the error texts and their formatting outside the header's templates, so that PoisonError
 * and TryLockError share them for every guard type.
 */
#include "vela/std/sync/poison.h"

#include "vela/core/fmt/formatter.h"

namespace vela::std::sync::poison {

Str poison_error_text() {
  return "poisoned lock: another task failed inside";
}
Str would_block_text() {
  return "try_lock failed because the operation would block";
}

using core::fmt::Formatter;
using core::fmt::Result;

Result fmt_poison_error_display(Formatter& f) {
  // `pad` rather than a plain write, so that a requested width and alignment take effect.
  return f.pad(poison_error_text());
}
Result fmt_poison_error_debug(Formatter& f) {
  return f.debug_struct("PoisonError").finish_non_exhaustive();
}
Result fmt_try_lock_error_display(bool poisoned, Formatter& f) {
  return f.pad(poisoned ? poison_error_text() : would_block_text());
}
Result fmt_try_lock_error_debug(bool poisoned, Formatter& f) {
  return f.write_str(poisoned ? Str("Poisoned(..)") : Str("WouldBlock"));
}

}  // namespace vela::std::sync::poison
