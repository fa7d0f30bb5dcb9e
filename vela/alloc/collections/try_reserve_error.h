// TryReserveError: why a fallible reservation failed.
#pragma once

#include "vela/core/alloc/layout.h"
#include "vela/types.h"

namespace vela::alloc::collections {

// Either a capacity overflow or the layout the allocator refused. The alignment word doubles as
// the discriminant: alignment 0 means capacity overflow.
class TryReserveError {
 public:
  static constexpr TryReserveError capacity_overflow() { return TryReserveError(0, 0); }
  static constexpr TryReserveError alloc_error(core::alloc::Layout layout) {
    return TryReserveError(layout.size(), layout.align());
  }

  constexpr bool is_capacity_overflow() const { return align_ == 0; }
  // The refused layout; meaningful only when !is_capacity_overflow().
  constexpr core::alloc::Layout layout() const {
    return core::alloc::Layout::from_size_align_unchecked(size_, align_);
  }
  friend constexpr bool operator==(TryReserveError, TryReserveError) = default;

 private:
  constexpr TryReserveError(usize size, usize align) : size_(size), align_(align) {}
  usize size_;
  usize align_;
};

}  // namespace vela::alloc::collections

namespace vela {
using ::vela::alloc::collections::TryReserveError;
}

#include "vela/core/fmt/traits.h"

namespace vela::core::fmt {
// "memory allocation failed" with the reason: " because the computed capacity exceeded the
// collection's maximum" or " because the memory allocator returned an error".
template <>
struct Display<::vela::alloc::collections::TryReserveError> {
  static Result fmt(const ::vela::alloc::collections::TryReserveError& e, Formatter& f);
};
}  // namespace vela::core::fmt
