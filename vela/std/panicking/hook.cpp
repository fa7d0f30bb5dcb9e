#include "vela/std/panicking/hook.h"

#include "vela/core/panicking/panic.h"
#include "vela/std/panicking/panic_count.h"

namespace vela::std::panicking {

HookRegistry HOOK;

void Hook::operator()(const panic::PanicHookInfo& info) const {
  if (is_default()) {
    default_hook(info);
    return;
  }
  Base::operator()(info);
}

namespace {

// Swaps the registry's hook under the write lock and returns the old one. A thread that
// started panicking while it held the lock poisons it.
Hook swap_hook(Hook replacement) {
  bool was_panicking = panicking();
  HOOK.lock.write();
  Hook old = Hook::from_raw(HOOK.data, HOOK.vtable);
  HOOK.vtable = replacement.vtable();
  HOOK.data = replacement.into_raw();
  if (!was_panicking && panicking()) HOOK.poisoned.store(true, Ordering::Relaxed);
  HOOK.lock.write_unlock();
  return old;
}

[[noreturn]] void modify_while_panicking() {
  core::panicking::panic("cannot modify the panic hook from a panicking thread");
}

}  // namespace

void set_hook(Hook hook) {
  if (panicking()) {
    { Hook dropped = static_cast<Hook&&>(hook); }
    modify_while_panicking();
  }
  Hook old = swap_hook(static_cast<Hook&&>(hook));
  // `old` is dropped here, after the lock is released: its destructor may use the registry.
}

Hook take_hook() {
  if (panicking()) modify_while_panicking();
  Hook old = swap_hook(Hook());
  if (old.is_default())
    return Hook::make([](const panic::PanicHookInfo& info) { default_hook(info); });
  return old;
}

}  // namespace vela::std::panicking
