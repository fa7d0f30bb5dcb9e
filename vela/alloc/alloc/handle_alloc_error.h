// What every allocating operation does when the allocator returned null.
#pragma once

#include "vela/core/alloc/layout.h"

namespace vela::alloc::alloc {

// Reports the failed layout through __velac::__vela_alloc_error_handler; never returns.
[[noreturn]] void handle_alloc_error(core::alloc::Layout layout);

// handle_alloc_error's variant for compile-time evaluation: panics with "allocation failed".
[[noreturn]] void ct_error(core::alloc::Layout layout);

// Allocates the layout (size > 0) or ends through handle_alloc_error.
void* alloc_or_fail(core::alloc::Layout layout);
void* alloc_zeroed_or_fail(core::alloc::Layout layout);
void dealloc(void* ptr, core::alloc::Layout layout);

}  // namespace vela::alloc::alloc
