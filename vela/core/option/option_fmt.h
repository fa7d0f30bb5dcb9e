// Debug of Option and Result: "Some(x)" / "None", "Ok(x)" / "Err(e)", through the tuple builder
// so the alternate form nests.
#pragma once

#include "vela/core/fmt/formatter.h"
#include "vela/core/option/option.h"
#include "vela/core/result/result.h"

namespace vela::core::fmt {

template <class T>
requires Implements<Debug, T>
struct Debug<option::Option<T>> {
  static Result fmt(const option::Option<T>& o, Formatter& f) {
    if (o.is_none()) return f.write_str("None");
    return f.debug_tuple_field1_finish("Some", DynDebug(*o));
  }
};

template <class T, class E>
requires Implements<Debug, T> && Implements<Debug, E>
struct Debug<result::Result<T, E>> {
  static Result fmt(const result::Result<T, E>& r, Formatter& f) {
    if (r.is_ok()) return f.debug_tuple_field1_finish("Ok", DynDebug(r.value()));
    return f.debug_tuple_field1_finish("Err", DynDebug(r.error()));
  }
};

}  // namespace vela::core::fmt
