#include "vela/std/sync/mpsc/context.h"

#include "vela/std/sync/mpsc/backoff.h"
#include "vela/std/sys/thread/unix.h"
#include "vela/std/thread/current.h"
#include "vela/std/thread/local.h"

namespace vela::std::sync::mpsc::context {

namespace {

thread_local constinit u8 DUMMY = 0;

// The thread's context for reuse: taken out while a wait uses it, so a nested wait makes its
// own.
VELA_THREAD_LOCAL(Option<Context>, CONTEXT);

}  // namespace

usize current_thread_id() {
  return reinterpret_cast<usize>(&DUMMY);
}

Context Context::new_() {
  return Context(::vela::alloc::sync::Arc<Inner>::make(thread::current::current_or_unnamed(),
                                                       current_thread_id()));
}

Context Context::take_cached() {
  auto cached = CONTEXT.try_with([](Option<Context>& slot) { return slot.take(); });
  if (cached.is_ok() && cached->is_some()) {
    Context cx = ::std::move(**cached);
    cx.reset();
    return cx;
  }
  return new_();
}

void Context::put_back(Context cx) {
  // During thread-local destruction the slot may be gone; the context is then dropped.
  (void)CONTEXT.try_with([&](Option<Context>& slot) {
    if (slot.is_none()) slot = ::std::move(cx);
  });
}

usize Context::wait_until(Option<time::Instant> deadline) const {
  for (;;) {
    const usize sel = selected();
    if (sel != WAITING) return sel;
    if (deadline.is_none()) {
      inner_->thread.park();
      continue;
    }
    const time::Instant now = time::Instant::now();
    if (now >= *deadline) {
      // Give up, unless a peer decided in the meantime.
      if (try_select(ABORTED)) return ABORTED;
      return selected();
    }
    inner_->thread.park_timeout(deadline->duration_since(now));
  }
}

}  // namespace vela::std::sync::mpsc::context

namespace vela::std::sync::mpsc::backoff {

void yield_processor() {
  sys::thread::unix::yield_now();
}

}  // namespace vela::std::sync::mpsc::backoff
