#include "vela/std/alloc/hook.h"

#include "vela/alloc/alloc/entry_points.h"
#include "vela/core/fmt/fixed_buffer.h"
#include "vela/core/fmt/front_end.h"
#include "vela/core/num/fmt_int.h"
#include "vela/core/panicking/panic.h"
#include "vela/std/process/exit.h"
#include "vela/std/rt/rtabort.h"

namespace vela::std::alloc {

Atomic<AllocErrorHook> HOOK{nullptr};

namespace {

// "memory allocation of {size} bytes failed\n" without allocating: this runs when the heap has
// just refused a request. The line always fits the buffer, so it is one write.
void write_oom_line(usize size) {
  core::fmt::NumBuffer digits;
  core::fmt::FixedBuffer<64> line;
  (void)line.write_str("memory allocation of ");
  (void)line.write_str(core::fmt::format_into(static_cast<u64>(size), digits));
  (void)line.write_str(" bytes failed\n");
  rt::rtprintpanic(line.text());
}

}  // namespace

void set_alloc_error_hook(AllocErrorHook hook) {
  HOOK.store(hook, Ordering::Relaxed);
}

AllocErrorHook take_alloc_error_hook() {
  return HOOK.exchange(nullptr, Ordering::Relaxed);
}

void default_alloc_error_hook(core::alloc::Layout layout) {
  if (__velac::__vela_alloc_error_handler_should_panic_v2())
    vela::panic("memory allocation of {} bytes failed", layout.size());
  write_oom_line(layout.size());
}

void vela_oom(core::alloc::Layout layout) {
  AllocErrorHook hook = HOOK.load(Ordering::Relaxed);
  if (hook != nullptr)
    hook(layout);
  else
    default_alloc_error_hook(layout);
  process::abort();
}

namespace {
// The allocation library's own default handler: a non-unwinding panic unless the program asked
// for panicking allocation failures.
[[noreturn]] void rdl_alloc_error(usize size) {
  if (__velac::__vela_alloc_error_handler_should_panic_v2())
    vela::panic("memory allocation of {} bytes failed", size);
  core::panicking::panic_nounwind_fmt(
      vela::format_args("memory allocation of {} bytes failed", size), false);
}
}  // namespace

}  // namespace vela::std::alloc

namespace __velac {

void __vela_alloc_error_handler(::std::size_t size, ::std::size_t align) {
  vela::std::alloc::vela_oom(vela::core::alloc::Layout::from_size_align_unchecked(size, align));
}

// Called through the dynamic symbol table: a weak definition stays interposable, so a program
// that defines its own answer is heard. This library answers false.
__attribute__((weak, noinline)) bool __vela_alloc_error_handler_should_panic_v2() {
  return false;
}

void __rdl_alloc_error_handler(::std::size_t size, ::std::size_t) {
  vela::std::alloc::rdl_alloc_error(size);
}

}  // namespace __velac
