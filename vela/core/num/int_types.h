// The integer types of the library, listed once.
//
// Every place that has something per integer type (the text forms, parsing, FromStr, the
// format front end's count arguments) takes its types from here: VELA_FOR_EACH_INTEGER(X)
// expands X(T) for each, and is_integer<T> / Integer<T> test membership. The list names the
// C++ types rather than the fixed-width aliases, because `long` and `long long` are distinct
// types of the same width (usize and u64 are one of them, code that names the other must find
// the same forms), and rather than ::std::is_integral, so that the 128-bit types take part
// under strict standard modes and the character types (char, char8_t, char16_t, char32_t,
// wchar_t) and bool do not.
#pragma once

#include <type_traits>

#define VELA_FOR_EACH_INTEGER(X) \
  X(signed char)                 \
  X(unsigned char)               \
  X(short)                       \
  X(unsigned short)              \
  X(int)                         \
  X(unsigned)                    \
  X(long)                        \
  X(unsigned long)               \
  X(long long)                   \
  X(unsigned long long)          \
  X(__int128)                    \
  X(unsigned __int128)

namespace vela::core::num {

#define VELA_INTEGER_IS_SAME(T) || ::std::is_same_v<U, T>
template <class U>
inline constexpr bool is_integer = false VELA_FOR_EACH_INTEGER(VELA_INTEGER_IS_SAME);
#undef VELA_INTEGER_IS_SAME

template <class T>
concept Integer = is_integer<T>;

}  // namespace vela::core::num
