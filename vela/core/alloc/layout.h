// Layout: the size and alignment of a block of memory, and the unit errors of allocation.
#pragma once

#include "vela/core/option/option.h"
#include "vela/types.h"

namespace vela::core::alloc::layout {

class Layout {
 public:
  // Valid when `align` is a power of two and `size` rounded up to `align` fits in an isize.
  static constexpr bool is_size_align_valid(usize size, usize align) {
    if (align == 0 || (align & (align - 1)) != 0) return false;
    return size <= (static_cast<usize>(1) << 63) - align;
  }
  [[nodiscard]] static constexpr Option<Layout> from_size_align(usize size, usize align) {
    if (!is_size_align_valid(size, align)) return None;
    return Layout(size, align);
  }
  // For callers that have established validity.
  static constexpr Layout from_size_align_unchecked(usize size, usize align) {
    return Layout(size, align);
  }
  template <class T>
  static constexpr Layout of() {
    return Layout(sizeof(T), alignof(T));
  }

  constexpr usize size() const { return size_; }
  constexpr usize align() const { return align_; }
  friend constexpr bool operator==(Layout, Layout) = default;

 private:
  constexpr Layout(usize size, usize align) : size_(size), align_(align) {}
  usize size_;
  usize align_;
};

// "invalid parameters to Layout::from_size_align"
struct LayoutError {
  friend constexpr bool operator==(LayoutError, LayoutError) { return true; }
};

}  // namespace vela::core::alloc::layout

namespace vela::core::alloc {
using layout::Layout;
using layout::LayoutError;
// "memory allocation failed": an allocator refused a request.
struct AllocError {
  friend constexpr bool operator==(AllocError, AllocError) { return true; }
};
}  // namespace vela::core::alloc

#include "vela/core/fmt/traits.h"

namespace vela::core::fmt {
// "invalid parameters to Layout::from_size_align"
template <>
struct Display<alloc::LayoutError> {
  static Result fmt(const alloc::LayoutError& e, Formatter& f);
};
// "memory allocation failed"
template <>
struct Display<alloc::AllocError> {
  static Result fmt(const alloc::AllocError& e, Formatter& f);
};
}  // namespace vela::core::fmt
