// Debug of Tuple: "(a, b)", and "(a,)" for one element, through the tuple builder so the
// alternate form nests.
#pragma once

#include <type_traits>

#include "vela/core/fmt/formatter.h"
#include "vela/core/tuple/tuple.h"

namespace vela::core::fmt {
template <class... T>
requires(Implements<Debug, ::std::remove_cvref_t<T>>&&...) struct Debug<tuple::Tuple<T...>> {
  static Result fmt(const tuple::Tuple<T...>& t, Formatter& f) { return fmt_with(t, f); }

 private:
  // The formatter's type is a parameter so that the builder's type need only be complete where
  // the tuple is formatted (this header is read while the builders' header is still open).
  template <class F>
  static Result fmt_with(const tuple::Tuple<T...>& t, F& f) {
    auto b = f.debug_tuple("");
    tuple::for_each(t, [&](const auto& element) { b.field(DynDebug(element)); });
    return b.finish();
  }
};
}  // namespace vela::core::fmt
