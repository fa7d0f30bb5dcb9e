// Observes the allocation entry points at the C library boundary: this program interposes the
// C allocator (every call from libvela.so binds to these definitions) and prints one line per
// call made while tracing is on. A size given with --fail makes malloc-family calls of exactly
// that size fail.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "vela/alloc/alloc/entry_points.h"
#include "vela/prelude.h"
#include "vela/std/alloc/hook.h"
#include "vela/std/rt/rt.h"
#include "vela/std/sys/alloc/unix.h"

extern "C" {
// The C library's own allocator under its internal names. The definitions below forward to these,
// since calling malloc from inside malloc would recurse without end.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* __libc_memalign(size_t, size_t);
}

namespace {
// Constant initialization leaves this false from the first instruction, so allocations made while
// the process starts up pass through unrecorded.
bool tracing = false;
size_t fail_size = 0;
char trace_buf[8192];
size_t trace_len = 0;

// Appends one record to trace_buf instead of printing it, so recording a call does not itself go
// through stdio's output buffers. Formats with a single conversion ignore b.
void trace(const char* fmt, unsigned long a, unsigned long b = 0) {
  if (!tracing) return;
  trace_len +=
      static_cast<size_t>(snprintf(trace_buf + trace_len, sizeof trace_buf - trace_len, fmt, a, b));
}
}  // namespace

extern "C" {
void* malloc(size_t n) {
  trace("malloc(%lu)\n", n);
  // The zero test keeps malloc(0) working when no --fail was given and fail_size is still 0.
  if (n == fail_size && n != 0) return nullptr;
  return __libc_malloc(n);
}
void* calloc(size_t n, size_t m) {
  trace("calloc(%lu, %lu)\n", n, m);
  // The product is compared, so with --fail 16 both calloc(16, 1) and calloc(4, 4) fail.
  if (n * m == fail_size && fail_size != 0) return nullptr;
  return __libc_calloc(n, m);
}
void* realloc(void* p, size_t n) {
  trace("realloc(%lu)\n", n);
  if (n == fail_size && n != 0) return nullptr;
  return __libc_realloc(p, n);
}
void free(void* p) {
  // Freeing null leaves no line in the trace but is still forwarded.
  if (p) trace("free\n", 0);
  __libc_free(p);
}
int posix_memalign(void** out, size_t align, size_t n) {
  trace("posix_memalign(%lu, %lu)\n", align, n);
  // Failure is reported through the return value alone; both failing paths leave *out untouched.
  if (n == fail_size && n != 0) return 12;
  void* p = __libc_memalign(align, n);
  if (!p) return 12;
  *out = p;
  return 0;
}
}

namespace {

using namespace vela;

void start() {
  trace_len = 0;
  tracing = true;
}
void stop() {
  // Tracing ends before the buffer goes out. write bypasses stdio, as dprintf does, so the trace
  // and the result lines appear in the order they were made.
  tracing = false;
  (void)!write(1, trace_buf, trace_len);
}

void returning_hook(core::alloc::Layout) {}

int run(int argc, char** argv) {
  const char* what = argc > 1 ? argv[1] : "";
  if (argc > 3 && strcmp(argv[2], "--fail") == 0) fail_size = strtoul(argv[3], nullptr, 10);
  if (strcmp(what, "select") == 0) {
    // One line per case: the selection rule for alloc, zeroed alloc and realloc.
    struct Case {
      size_t size, align;
    } cases[] = {{8, 16}, {64, 32}, {64, 4}, {16, 16}, {3, 8}};
    for (Case c : cases) {
      start();
      void* p = __velac::__vela_alloc(c.size, c.align);
      __velac::__vela_dealloc(p, c.size, c.align);
      p = __velac::__vela_alloc_zeroed(c.size, c.align);
      bool zero = true;
      // The block has to be inspected before it is freed; one nonzero byte turns the printed flag
      // to 0.
      for (size_t i = 0; i < c.size; ++i) zero &= static_cast<unsigned char*>(p)[i] == 0;
      __velac::__vela_dealloc(p, c.size, c.align);
      stop();
      dprintf(1, "zeroed=%d\n", zero);
    }
  } else if (strcmp(what, "realloc") == 0) {
    // Allocated and filled before start, so the trace shows the reallocation alone.
    unsigned char* p = static_cast<unsigned char*>(__velac::__vela_alloc(64, 32));
    for (int i = 0; i < 64; ++i) p[i] = static_cast<unsigned char>(i);
    start();
    unsigned char* q = static_cast<unsigned char*>(__velac::__vela_realloc(p, 64, 32, 16));
    stop();
    bool same = true;
    for (int i = 0; i < 16; ++i) same &= q[i] == i;
    dprintf(1, "aligned=%d copied=%d moved=%d\n", reinterpret_cast<uintptr_t>(q) % 32 == 0, same,
            p != q);
    start();
    q = static_cast<unsigned char*>(__velac::__vela_realloc(q, 16, 8, 100));
    stop();
    start();
    q = static_cast<unsigned char*>(vela::std::sys::alloc::realloc_fallback(q, 100, 4, 200));
    stop();
    // Byte 15 is the last one inside the smallest size the block has had, 16 bytes. Its value from
    // the first fill must survive every move, while later bytes carry no such promise.
    dprintf(1, "fallback_kept=%d\n", q[15] == 15);
    __velac::__vela_dealloc(q, 200, 4);
  } else if (strcmp(what, "grow") == 0) {
    start();
    Vec<u8> bytes;
    bytes.push(1);
    stop();
    dprintf(1, "bytes cap=%zu\n", bytes.capacity());
    struct E16 {
      u64 a, b;
    };
    start();
    Vec<E16> e16;
    e16.push(E16{1, 2});
    stop();
    dprintf(1, "e16 cap=%zu\n", e16.capacity());
    struct E2000 {
      u8 b[2000];
    };
    start();
    Vec<E2000> big;
    big.push(E2000{});
    stop();
    dprintf(1, "e2000 cap=%zu\n", big.capacity());
    // One element is already there, so these seven make eight and the traced push adds the ninth.
    for (int i = 0; i < 7; ++i) bytes.push(2);
    start();
    bytes.push(9);
    stop();
    dprintf(1, "ninth cap=%zu\n", bytes.capacity());
    Vec<u8> r = Vec<u8>::with_capacity(16);
    for (int i = 0; i < 10; ++i) r.push(0);
    start();
    r.reserve(100);
    stop();
    dprintf(1, "reserve cap=%zu\n", r.capacity());
  } else if (strcmp(what, "oom") == 0) {
    // The hook has to be in place before the allocation that is meant to fail. It is looked for in
    // argv[4], after --fail and its size.
    if (argc > 4 && strcmp(argv[4], "--hook") == 0)
      vela::std::alloc::set_alloc_error_hook(&returning_hook);
    Vec<u8> v = Vec<u8>::with_capacity(1048576);
    dprintf(1, "not reached %zu\n", v.capacity());
  }
  fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return vela::std::rt::lang_start([&] { return run(argc, argv); }, argc, argv);
}
