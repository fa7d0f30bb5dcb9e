// The process-wide panic hook: the function that reports a panic before it unwinds.
#pragma once

#include <type_traits>

#include "vela/alloc/boxed/box_fn.h"
#include "vela/core/mem/move.h"
#include "vela/core/ops/function.h"
#include "vela/core/sync/atomic.h"
#include "vela/std/panic/panic_hook_info.h"
#include "vela/std/sys/sync/rwlock/futex.h"
#include "vela/types.h"

namespace vela::std::panicking {

using HookVTable = core::ops::function::FnVTable<void(const panic::PanicHookInfo&)>;

// An owned, boxed hook: a callable taking the hook information. The empty hook stands for the
// default hook.
class Hook : public ::vela::alloc::boxed::BoxFn<void(const panic::PanicHookInfo&)> {
  using Base = ::vela::alloc::boxed::BoxFn<void(const panic::PanicHookInfo&)>;

 public:
  // The default hook.
  constexpr Hook() = default;
  template <class F>
  requires ::std::is_invocable_v < const ::std::decay_t<F>
  &, const panic::PanicHookInfo& > static Hook make(F&& f) {
    return Hook(Base::make(::std::forward<F>(f)));
  }
  static Hook from_raw(void* data, const HookVTable* vtable) {
    return Hook(Base::from_raw(data, vtable));
  }

  bool is_default() const { return is_empty(); }
  // Runs the hook (the default hook when this is the default).
  void operator()(const panic::PanicHookInfo& info) const;

 private:
  explicit Hook(Base&& b) : Base(::std::move(b)) {}
};

// The registry: a reader-writer lock, a poison flag and the installed hook, held as raw parts
// so the static needs neither a constructor nor a destructor.
struct HookRegistry {
  sys::sync::rwlock::futex::RwLock lock;
  Atomic<bool> poisoned{false};
  void* data = nullptr;
  const HookVTable* vtable = nullptr;
};

extern HookRegistry HOOK;

// Installs `hook`; the previous one is dropped after the lock is released. Panics with "cannot
// modify the panic hook from a panicking thread" on a panicking thread.
void set_hook(Hook hook);
// Removes the installed hook and returns it (the default hook, boxed, when none was
// installed). Panics as set_hook does on a panicking thread.
Hook take_hook();
// The default report on standard error.
void default_hook(const panic::PanicHookInfo& info);

}  // namespace vela::std::panicking
