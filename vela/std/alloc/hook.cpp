#include "vela/std/alloc/hook.h"

#include "vela/alloc/alloc/entry_points.h"
#include "vela/core/panicking/panic.h"
#include "vela/std/process/exit.h"
#include "vela/std/rt/rtabort.h"

namespace vela::std::alloc {

::std::atomic<AllocErrorHook> HOOK{nullptr};

namespace {

// "memory allocation of {size} bytes failed", with or without the newline, rendered into
// `buf` without allocating: this runs when the heap has just refused a request.
Str oom_message(char (&buf)[64], usize size, bool newline) {
  static constexpr char kHead[] = "memory allocation of ";
  static constexpr char kTail[] = " bytes failed\n";
  char digits[20];
  usize n = 0;
  do {
    digits[n++] = static_cast<char>('0' + size % 10);
    size /= 10;
  } while (size != 0);
  usize len = 0;
  for (char c : Str(kHead)) buf[len++] = c;
  while (n != 0) buf[len++] = digits[--n];
  Str tail(kTail, sizeof(kTail) - (newline ? 1 : 2));
  for (char c : tail) buf[len++] = c;
  return Str(buf, len);
}

}  // namespace

void set_alloc_error_hook(AllocErrorHook hook) { HOOK.store(hook, ::std::memory_order_relaxed); }

AllocErrorHook take_alloc_error_hook() {
  return HOOK.exchange(nullptr, ::std::memory_order_relaxed);
}

void default_alloc_error_hook(core::alloc::Layout layout) {
  char buf[64];
  if (__velac::__vela_alloc_error_handler_should_panic_v2())
    core::panicking::panic(oom_message(buf, layout.size(), false));
  rt::rtprintpanic(oom_message(buf, layout.size(), true));
}

void vela_oom(core::alloc::Layout layout) {
  AllocErrorHook hook = HOOK.load(::std::memory_order_relaxed);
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
  char buf[64];
  Str msg = oom_message(buf, size, false);
  if (__velac::__vela_alloc_error_handler_should_panic_v2()) core::panicking::panic(msg);
  core::panicking::panic_nounwind(msg);
}
}  // namespace

}  // namespace vela::std::alloc

namespace __velac {

void __vela_alloc_error_handler(::std::size_t size, ::std::size_t align) {
  vela::std::alloc::vela_oom(vela::core::alloc::Layout::from_size_align_unchecked(size, align));
}

// Called through the dynamic symbol table (an exported, interposable symbol), so a program that
// defines its own answer is heard. This library answers false.
__attribute__((noinline)) bool __vela_alloc_error_handler_should_panic_v2() {
  asm volatile("");
  return false;
}

void __rdl_alloc_error_handler(::std::size_t size, ::std::size_t) {
  vela::std::alloc::rdl_alloc_error(size);
}

}  // namespace __velac
