// Whether a value may change address by a plain byte copy, leaving the old bytes unused.
//
// Growing buffers move their elements with the allocator's reallocation when this holds, and
// construct-then-destroy each element otherwise. Trivially copyable types qualify; so does a type
// that declares `using vela_trivially_relocatable = void;` because it holds no pointer into
// itself and no outside record of its address (the library's owners: Vec, String, Box, Arc).
// A C++ type such as a short-string-optimised string points into itself and must not qualify.
#pragma once

#include <type_traits>

namespace vela::core::mem {

template <class T>
inline constexpr bool is_trivially_relocatable = ::std::is_trivially_copyable_v<T> || requires {
  typename T::vela_trivially_relocatable;
};

}  // namespace vela::core::mem
