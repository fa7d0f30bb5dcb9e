/*
 * Sends heap requests to the __vela_ entry points and turns a null result into a call that does
 * not return, so callers of the two _or_fail functions can use the pointer without testing it.
 */
#include "vela/alloc/alloc/handle_alloc_error.h"

#include "vela/alloc/alloc/entry_points.h"
#include "vela/core/panicking/panic.h"

namespace vela::alloc::alloc {

void handle_alloc_error(core::alloc::Layout layout) {
  __velac::__vela_alloc_error_handler(layout.size(), layout.align());
}

void ct_error(core::alloc::Layout) {
  core::panicking::panic("allocation failed");
}

void* alloc_or_fail(core::alloc::Layout layout) {
  void* p = __velac::__vela_alloc(layout.size(), layout.align());
  // handle_alloc_error does not return, so p is non-null past this line.
  if (p == nullptr) handle_alloc_error(layout);
  return p;
}

void* alloc_zeroed_or_fail(core::alloc::Layout layout) {
  void* p = __velac::__vela_alloc_zeroed(layout.size(), layout.align());
  if (p == nullptr) handle_alloc_error(layout);
  return p;
}

void dealloc(void* ptr, core::alloc::Layout layout) {
  __velac::__vela_dealloc(ptr, layout.size(), layout.align());
}

}  // namespace vela::alloc::alloc
