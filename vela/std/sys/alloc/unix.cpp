// The allocation entry points on the C library's malloc family.
#include "vela/std/sys/alloc/unix.h"

#include <stdlib.h>
#include <string.h>

#include "vela/alloc/alloc/entry_points.h"

namespace vela::std::sys::alloc {

namespace {

void* aligned_malloc(usize size, usize align) {
  void* out = nullptr;
  // posix_memalign rejects alignments below a pointer's size, so on a 64-bit target an align of 4
  // is raised to 8.
  usize a = align > sizeof(void*) ? align : sizeof(void*);
  if (posix_memalign(&out, a, size) != 0) return nullptr;
  return out;
}

bool suits_malloc(usize size, usize align) {
  // malloc need not align a block more strictly than its size can use, so 8 bytes at align 16 go
  // to aligned_malloc although 16 is within MIN_ALIGN.
  return align <= MIN_ALIGN && align <= size;
}

}  // namespace

void* realloc_fallback(void* ptr, usize old_size, usize align, usize new_size) {
  void* fresh = __velac::__vela_alloc(new_size, align);
  if (fresh == nullptr) return nullptr;
  memcpy(fresh, ptr, old_size < new_size ? old_size : new_size);
  free(ptr);
  return fresh;
}

}  // namespace vela::std::sys::alloc

namespace __velac {

using vela::std::sys::alloc::aligned_malloc;
using vela::std::sys::alloc::suits_malloc;

void* __vela_alloc(::std::size_t size, ::std::size_t align) {
  if (suits_malloc(size, align)) return malloc(size);
  return aligned_malloc(size, align);
}

void* __vela_alloc_zeroed(::std::size_t size, ::std::size_t align) {
  if (suits_malloc(size, align)) return calloc(size, 1);
  void* p = aligned_malloc(size, align);
  if (p != nullptr) memset(p, 0, size);
  return p;
}

// Blocks from malloc, calloc and posix_memalign all go back through free, so size and alignment
// are not needed.
void __vela_dealloc(void* ptr, ::std::size_t, ::std::size_t) {
  free(ptr);
}

void* __vela_realloc(void* ptr, ::std::size_t old_size, ::std::size_t align,
                     ::std::size_t new_size) {
  // The new size alone picks the path, since realloc also takes blocks that came from
  // posix_memalign.
  if (suits_malloc(new_size, align)) return realloc(ptr, new_size);
  void* fresh = aligned_malloc(new_size, align);
  // The old block is still allocated here and stays with the caller.
  if (fresh == nullptr) return nullptr;
  memcpy(fresh, ptr, old_size < new_size ? old_size : new_size);
  free(ptr);
  return fresh;
}

void __vela_no_alloc_shim_is_unstable_v2() {}

}  // namespace __velac
