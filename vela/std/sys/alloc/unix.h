// The operating-system side of allocation: the C allocator behind the entry points.
#pragma once

#include "vela/types.h"

namespace vela::std::sys::alloc {

// The smallest alignment malloc guarantees on this platform.
inline constexpr usize MIN_ALIGN = 16;

// Reallocation by copying: a new block by the selection rule, min(old, new) bytes copied, the
// old block freed. Null (old block untouched) when the new block cannot be had.
void* realloc_fallback(void* ptr, usize old_size, usize align, usize new_size);

}  // namespace vela::std::sys::alloc
