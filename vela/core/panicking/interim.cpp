// Until the panic machinery lands, a panic ends the process as a fatal runtime error with the
// panic's message; nothing unwinds and no hook runs.
#include "vela/core/panicking/panic.h"
#include "vela/std/rt/rtabort.h"

namespace vela::core::panicking {
void panic(Str msg, const Location&) { std::rt::rtabort(msg); }
void panic_nounwind(Str msg, const Location&) { std::rt::rtabort(msg); }
void panic_bounds_check(usize, usize, const Location&) { std::rt::rtabort("index out of bounds"); }
}  // namespace vela::core::panicking

namespace vela::alloc::vec {
void insert_assert_failed(usize, usize) { std::rt::rtabort("insertion index out of range"); }
void remove_assert_failed(usize, usize) { std::rt::rtabort("removal index out of range"); }
}  // namespace vela::alloc::vec

namespace vela::core::slice::index {
void slice_index_fail(usize, usize, usize) { std::rt::rtabort("slice index out of range"); }
}  // namespace vela::core::slice::index
