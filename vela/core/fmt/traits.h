// The formatting traits.
//
// A type takes part in formatting by specializing these class templates with a static
// function `static Result fmt(const T& value, Formatter& f)`. The primary templates are
// declared and never defined, so a placeholder that names a trait the argument's type lacks is
// a compile error.
#pragma once

#include <type_traits>

#include "vela/core/fmt/error.h"

namespace vela::core::fmt {

class Formatter;

template <class T>
struct Display;  // {}
template <class T>
struct Debug;  // {:?}
template <class T>
struct LowerHex;  // {:x}
template <class T>
struct UpperHex;  // {:X}
template <class T>
struct Octal;  // {:o}
template <class T>
struct Binary;  // {:b}
template <class T>
struct LowerExp;  // {:e}
template <class T>
struct UpperExp;  // {:E}
template <class T>
struct Pointer;  // {:p}

// Whether `Trait<T>` is implemented.
template <template <class> class Trait, class T>
concept Implements = requires(const T& v, Formatter& f) {
  requires ::std::is_same_v<decltype(Trait<T>::fmt(v, f)), Result>;
};

// A reference formats as the value it refers to: the front end takes every argument by
// reference, and a type that holds a `const T&` may forward to `Trait<T>` through these.
template <class T>
struct Display<T&> : Display<::std::remove_const_t<T>> {};
template <class T>
struct Debug<T&> : Debug<::std::remove_const_t<T>> {};
template <class T>
struct LowerHex<T&> : LowerHex<::std::remove_const_t<T>> {};
template <class T>
struct UpperHex<T&> : UpperHex<::std::remove_const_t<T>> {};
template <class T>
struct Octal<T&> : Octal<::std::remove_const_t<T>> {};
template <class T>
struct Binary<T&> : Binary<::std::remove_const_t<T>> {};
template <class T>
struct LowerExp<T&> : LowerExp<::std::remove_const_t<T>> {};
template <class T>
struct UpperExp<T&> : UpperExp<::std::remove_const_t<T>> {};

}  // namespace vela::core::fmt
