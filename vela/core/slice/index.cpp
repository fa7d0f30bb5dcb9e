// The panics of slicing with a range that does not fit.
#include "vela/core/fmt/front_end.h"
#include "vela/slice.h"

namespace vela::core::slice::index {

void slice_index_fail(usize start, usize end, usize len) {
  if (start > end) vela::panic("slice index starts at {} but ends at {}", start, end);
  if (start > len)
    vela::panic("range start index {} out of range for slice of length {}", start, len);
  vela::panic("range end index {} out of range for slice of length {}", end, len);
}

}  // namespace vela::core::slice::index
