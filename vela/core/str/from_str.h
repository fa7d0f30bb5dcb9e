// FromStr: parsing a value from text. A type takes part by specializing the template with
// `static Result<T, Error> from_str(Str)`; `vela::parse<T>(text)` calls it.
#pragma once

#include "vela/core/str/str.h"

namespace vela::core::str::traits {

template <class T>
struct FromStr;

}  // namespace vela::core::str::traits

namespace vela {

// The value `text` spells, or the type's parse error.
template <class T>
auto parse(Str text) -> decltype(core::str::traits::FromStr<T>::from_str(text)) {
  return core::str::traits::FromStr<T>::from_str(text);
}

}  // namespace vela
