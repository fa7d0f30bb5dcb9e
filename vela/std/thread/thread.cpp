/*
 * Builds, names, formats and frees the reference-counted record behind a Thread handle. A name is
 * checked for NUL bytes, copied with a terminator, and handed to the record as a raw buffer
 * through make; drop_slow takes the buffer back with the same length to free it. The stored length
 * includes the terminator, so cname_of uses it whole while name_of leaves the last byte out. A
 * record without a name reports "main" when its id equals rt::MAIN.
 */
#include "vela/std/thread/thread.h"

#include <new>
#include <utility>

#include "vela/alloc/alloc/handle_alloc_error.h"
#include "vela/core/fmt/builders.h"
#include "vela/core/option/option_fmt.h"
#include "vela/core/panicking/panic.h"
#include "vela/std/rt/process_state.h"

namespace vela::std::thread {

namespace {
using core::alloc::Layout;
using ::vela::alloc::alloc::alloc_or_fail;
using ::vela::alloc::alloc::dealloc;
}  // namespace

ThreadNameString ThreadNameString::from(::vela::alloc::string::String&& name, const Location& loc) {
  // An empty name passes and becomes a one-byte buffer, which keeps it distinct from no name,
  // whose pointer is null.
  for (u8 b : name.as_bytes())
    if (b == 0) core::panicking::panic("thread name may not contain interior null bytes", loc);
  // An exact copy with the NUL: the name lives as long as the handle, so no spare capacity.
  ::vela::alloc::boxed::BoxBytes bytes = ::vela::alloc::boxed::BoxBytes::new_uninit(name.len() + 1);
  __builtin_memcpy(bytes.data_mut(), name.data(), name.len());
  bytes.data_mut()[name.len()] = 0;
  return ThreadNameString(::std::move(bytes));
}

namespace {

Thread make(ThreadId id, const u8* name, usize name_len);

}  // namespace

Thread Thread::new_(ThreadId id, Option<::vela::alloc::string::String> name, const Location& loc) {
  if (name.is_none()) return new_unnamed(id);
  ::vela::alloc::boxed::BoxBytes n =
      ThreadNameString::from(::std::move(*name), loc).into_bytes_with_nul();
  // Read before into_raw gives the buffer up.
  const usize len = n.len();
  return make(id, n.into_raw(), len);
}

Thread Thread::new_unnamed(ThreadId id) {
  return make(id, nullptr, 0);
}

void Thread::drop_slow(Counted* p) {
  // Must come before ~Inner, which ends the lifetime of the name fields read here.
  if (p->inner.name != nullptr)
    ::vela::alloc::boxed::BoxBytes::from_raw(const_cast<u8*>(p->inner.name), p->inner.name_len);
  p->inner.~Inner();
  dealloc(p, Layout::of<Counted>());
}

namespace thread_impl {

Option<Str> name_of(const Inner& in) {
  // For "worker" the stored length is 7 and the result has 6 bytes.
  if (in.name != nullptr) return Str(reinterpret_cast<const char*>(in.name), in.name_len - 1);
  // Zero counts as no main id recorded; new_ hands out ids from 1.
  const u64 main = rt::MAIN.load(Ordering::Relaxed);
  if (main != 0 && main == in.id.as_u64()) return Str("main");
  return None;
}

Option<core::ffi::CStr> cname_of(const Inner& in) {
  // Static, so the returned CStr still points at live bytes after the call.
  static constexpr u8 MAIN_NAME[] = {'m', 'a', 'i', 'n', 0};
  if (in.name != nullptr)
    return core::ffi::CStr::from_bytes_with_nul_unchecked(Slice<u8>(in.name, in.name_len));
  const u64 main = rt::MAIN.load(Ordering::Relaxed);
  if (main != 0 && main == in.id.as_u64())
    return core::ffi::CStr::from_bytes_with_nul_unchecked(Slice<u8>(MAIN_NAME, sizeof MAIN_NAME));
  return None;
}

}  // namespace thread_impl

namespace {

Thread make(ThreadId id, const u8* name, usize name_len) {
  // The record is built in place: the Thread constructor that adopts it is private, so this
  // goes through from_raw on the freshly initialized record.
  void* mem = alloc_or_fail(Layout::of<thread_impl::Counted>());
  auto* c = static_cast<thread_impl::Counted*>(mem);
  ::new (&c->strong) Atomic<usize>(1);
  ::new (&c->weak) Atomic<usize>(1);
  ::new (&c->inner) thread_impl::Inner{id, name, name_len, {}};
  // The strong count set to 1 above is the reference this handle takes over.
  return Thread::from_raw(&c->inner);
}

}  // namespace

}  // namespace vela::std::thread

namespace vela::core::fmt {

Result Debug<std::thread::ThreadId>::fmt(const std::thread::ThreadId& id, Formatter& f) {
  const u64 n = id.as_u64();
  return f.debug_tuple_field1_finish("ThreadId", n);
}

Result Debug<std::thread::Thread>::fmt(const std::thread::Thread& t, Formatter& f) {
  const std::thread::ThreadId id = t.id();
  const Option<Str> name = t.name();
  return f.debug_struct("Thread").field("id", id).field("name", name).finish_non_exhaustive();
}

}  // namespace vela::core::fmt
