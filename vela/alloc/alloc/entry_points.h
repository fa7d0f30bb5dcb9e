// The exported allocation entry points. All heap memory of the library and of compiled
// programs goes through these, so the allocation-error hook and the growth rules hold everywhere.
#pragma once

#include <cstddef>

namespace __velac {

// Selection rule: alignment <= 16 and <= size goes to malloc (calloc for zeroed memory);
// anything else to posix_memalign with alignment max(align, 8).
void* __vela_alloc(::std::size_t size, ::std::size_t align);
void* __vela_alloc_zeroed(::std::size_t size, ::std::size_t align);
// free(); size and alignment are not needed by the C allocator.
void __vela_dealloc(void* ptr, ::std::size_t size, ::std::size_t align);
// realloc when the new layout suits malloc, otherwise a copy into a new aligned block.
// On null the old block is untouched.
void* __vela_realloc(void* ptr, ::std::size_t old_size, ::std::size_t align,
                     ::std::size_t new_size);
[[noreturn]] void __vela_alloc_error_handler(::std::size_t size, ::std::size_t align);
bool __vela_alloc_error_handler_should_panic_v2();
void __vela_no_alloc_shim_is_unstable_v2();
[[noreturn]] void __rdl_alloc_error_handler(::std::size_t size, ::std::size_t align);

}  // namespace __velac
