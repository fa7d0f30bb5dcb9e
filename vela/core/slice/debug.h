// Debug of borrowed slices: the elements' Debug forms as a list, "[1, 2, 3]" (one per line
// under "{:#?}"). Every byte list in the library's Debug forms (the invalid bytes of a
// Utf8Chunk, the bytes of a FromUtf8Error) is a Slice<u8> printed this way.
#pragma once

#include "vela/core/fmt/builders.h"
#include "vela/core/fmt/formatter.h"
#include "vela/core/fmt/traits.h"
#include "vela/slice.h"

namespace vela::core::fmt {

template <class T>
struct Debug<Slice<T>> {
  static Result fmt(const Slice<T>& items, Formatter& f) {
    return f.debug_list().entries(items).finish();
  }
};
template <class T>
struct Debug<MutSlice<T>> {
  static Result fmt(const MutSlice<T>& items, Formatter& f) {
    return Debug<Slice<T>>::fmt(items.as_slice(), f);
  }
};

}  // namespace vela::core::fmt
