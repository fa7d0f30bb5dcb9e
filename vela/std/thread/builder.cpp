#include "vela/std/thread/builder.h"

#include "vela/core/fmt/builders.h"
#include "vela/core/option/option_fmt.h"
#include "vela/core/panicking/panic.h"
#include "vela/core/str/methods.h"
#include "vela/std/env/vars.h"
#include "vela/std/io/stdio.h"
#include "vela/std/rt/rtabort.h"
#include "vela/std/thread/current.h"

namespace vela::std::thread {

Atomic<usize> Builder::MIN{0};

usize Builder::min_stack() {
  const usize cached = MIN.load(Ordering::Relaxed);
  if (cached != 0) return cached - 1;
  usize amount = sys::thread::unix::DEFAULT_MIN_STACK_SIZE;
  // Read under the environment lock, as every variable is; a value that is not an unsigned
  // integer is ignored in favour of the default.
  Option<ffi::OsString> value = env::var_os("VELA_MIN_STACK");
  Option<Str> text = value.is_some() ? value->as_os_str().to_str() : Option<Str>();
  if (text.is_some()) {
    auto parsed = text->parse<usize>();
    if (parsed.is_ok()) amount = *parsed;
  }
  // The largest size cannot be stored plus one; it is no more possible as a stack than the
  // next smaller one.
  if (amount == ~usize{0}) --amount;
  MIN.store(amount + 1, Ordering::Relaxed);
  return amount;
}

namespace builder {

void result_panicked_on_drop() {
  rt::rtabort("thread result panicked on drop");
}

void panic_unexpected_termination(const Location& loc) {
  core::panicking::panic("threads should not terminate unexpectedly", loc);
}

void start_thread(Thread thread, void* output_capture) {
  // The name stays readable after the handle moved into the slot: the slot keeps it alive.
  const Option<core::ffi::CStr> cname = thread.cname();
  if (current::set_current(::std::move(thread)).is_err())
    rt::rtabort("something here is badly broken!");
  if (cname.is_some()) sys::thread::unix::set_name(*cname);
  if (output_capture != nullptr)
    (void)io::stdio::set_output_capture(io::stdio::LocalStream::from_raw(output_capture));
}

void* inherit_output_capture() {
  if (!io::stdio::OUTPUT_CAPTURE_USED.load(Ordering::Relaxed)) return nullptr;
  auto current = io::stdio::try_set_output_capture(None);
  if (current.is_err() || current->is_none()) return nullptr;
  io::stdio::LocalStream sink = ::std::move(**current);
  io::stdio::LocalStream for_child = sink.clone();
  (void)io::stdio::set_output_capture(::std::move(sink));
  return for_child.into_raw();
}

void release_output_capture(void* output_capture) {
  if (output_capture != nullptr)
    io::stdio::LocalStream dropped = io::stdio::LocalStream::from_raw(output_capture);
}

}  // namespace builder

}  // namespace vela::std::thread

namespace vela::core::fmt {

Result Debug<std::thread::Builder>::fmt(const std::thread::Builder& b, Formatter& f) {
  const Option<Str> name = b.get_name();
  const Option<usize> stack_size = b.get_stack_size();
  const bool no_hooks = b.get_no_hooks();
  return f.debug_struct("Builder")
      .field("name", name)
      .field("stack_size", stack_size)
      .field("no_hooks", no_hooks)
      .finish();
}

}  // namespace vela::core::fmt
