// The text operations of Str that build a new String, as members: each forwards to the
// module function that implements it. The others are in vela/core/str/methods.h.
#pragma once

#include "vela/alloc/str/case_conversion.h"
#include "vela/alloc/string/replace.h"
#include "vela/core/str/str.h"

namespace vela {

template <class P>
auto Str::replace(const P& from, Str to) const {
  return alloc::str::replace(*this, from, to);
}
template <class P>
auto Str::replacen(const P& from, Str to, usize count) const {
  return alloc::str::replacen(*this, from, to, count);
}
inline auto Str::to_lowercase() const {
  return alloc::str::to_lowercase(*this);
}
inline auto Str::to_uppercase() const {
  return alloc::str::to_uppercase(*this);
}

}  // namespace vela
