/*
 * Writes the fixed message of each allocation error through the formatter's pad, so a width given
 * in the format spec applies.
 */
#include "vela/core/alloc/layout.h"

#include "vela/core/fmt/formatter.h"

namespace vela::core::fmt {

Result Display<alloc::LayoutError>::fmt(const alloc::LayoutError&, Formatter& f) {
  return f.pad("invalid parameters to Layout::from_size_align");
}

Result Display<alloc::AllocError>::fmt(const alloc::AllocError&, Formatter& f) {
  return f.pad("memory allocation failed");
}

}  // namespace vela::core::fmt
