// The out-of-line panics of Vec's index checks.
#include "vela/alloc/vec/vec.h"

#include "vela/core/fmt/front_end.h"

namespace vela::alloc::vec {

void insert_assert_failed(usize index, usize len) {
  vela::panic("insertion index (is {}) should be <= len (is {})", index, len);
}

void remove_assert_failed(usize index, usize len) {
  vela::panic("removal index (is {}) should be < len (is {})", index, len);
}

}  // namespace vela::alloc::vec
