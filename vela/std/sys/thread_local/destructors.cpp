#include "vela/std/sys/thread_local/destructors.h"

#include "vela/alloc/alloc/entry_points.h"
#include "vela/alloc/alloc/handle_alloc_error.h"
#include "vela/core/alloc/layout.h"
#include "vela/core/panicking/panic.h"
#include "vela/std/rt/rtabort.h"
#include "vela/std/sys/thread_local/guard.h"

// Present in glibc 2.18 and later; a weak reference leaves it null where it is missing.
extern "C" int __cxa_thread_atexit_impl(void (*dtor)(void*), void* obj, void* dso_symbol)
    __attribute__((weak));
extern "C" void* __dso_handle;

namespace vela::std::sys::thread_local_::destructors {

namespace list {
namespace {

struct Entry {
  void* value;
  Dtor dtor;
};

// The calling thread's list, plainly laid out so that the variable itself needs no destructor.
// `borrow` is 0 while the list is free and -1 while it is being changed.
struct List {
  Entry* entries;
  usize len;
  usize cap;
  isize borrow;
};

thread_local constinit List LIST{nullptr, 0, 0, 0};

void grow(List& l) {
  usize cap = l.cap == 0 ? 4 : l.cap * 2;
  auto layout = core::alloc::Layout::from_size_align_unchecked(cap * sizeof(Entry), alignof(Entry));
  void* p = l.entries == nullptr ? __velac::__vela_alloc(layout.size(), layout.align())
                                 : __velac::__vela_realloc(l.entries, l.cap * sizeof(Entry),
                                                           alignof(Entry), layout.size());
  if (p == nullptr) ::vela::alloc::alloc::handle_alloc_error(layout);
  l.entries = static_cast<Entry*>(p);
  l.cap = cap;
}

[[noreturn]] void already_borrowed() {
  core::panicking::panic("already borrowed");
}

}  // namespace

void register_(void* value, Dtor dtor) {
  List& l = LIST;
  if (l.borrow != 0) rt::rtabort("the global allocator may not use TLS with destructors");
  l.borrow = -1;
  guard::enable();
  if (l.len == l.cap) grow(l);
  l.entries[l.len++] = Entry{value, dtor};
  l.borrow = 0;
}

void run() {
  List& l = LIST;
  for (;;) {
    if (l.borrow != 0) already_borrowed();
    if (l.len == 0) break;
    l.borrow = -1;
    Entry e = l.entries[--l.len];
    l.borrow = 0;
    e.dtor(e.value);
  }
  if (l.entries != nullptr) {
    __velac::__vela_dealloc(l.entries, l.cap * sizeof(Entry), alignof(Entry));
    l.entries = nullptr;
    l.cap = 0;
  }
}

}  // namespace list

namespace linux_like {
namespace {

// The C library runs its registrations once, before the pthread key destructors, and keeps
// one made after that without ever running it. So the turn of the C library is marked over by
// the guard key's exit routine and by a marker registered before the thread's first
// registration (it runs after every later one); from then on (a value first used by a key
// destructor) the list, which the guard key runs, takes the registrations.
thread_local constinit bool MARKER_REGISTERED = false;
thread_local constinit bool C_LIBRARY_DONE = false;

extern "C" void mark_c_library_done(void*) {
  C_LIBRARY_DONE = true;
}

}  // namespace

void c_library_done() {
  C_LIBRARY_DONE = true;
}

void register_(void* value, Dtor dtor) {
  if (__cxa_thread_atexit_impl != nullptr && !C_LIBRARY_DONE) {
    // The C library also keeps this shared object loaded while registrations are pending.
    if (!MARKER_REGISTERED) {
      MARKER_REGISTERED = true;
      __cxa_thread_atexit_impl(mark_c_library_done, nullptr, &__dso_handle);
    }
    __cxa_thread_atexit_impl(dtor, value, &__dso_handle);
    return;
  }
  list::register_(value, dtor);
}

}  // namespace linux_like

}  // namespace vela::std::sys::thread_local_::destructors
