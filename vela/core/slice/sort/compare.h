// How the sorting and searching routines learn the order of elements.
//
// Every routine works from one "less" predicate. A caller may hand in either form a C++
// program has at hand:
//
//   - a predicate returning bool, true when its first argument goes before its second
//     (`[](const T& a, const T& b) { return a.id < b.id; }`), or
//   - a three-way comparison returning ::std::strong_ordering, ::std::weak_ordering or
//     ::std::partial_ordering (`[](const T& a, const T& b) { return a.id <=> b.id; }`); an
//     unordered result counts as "not less".
//
// Any other result type is refused at compile time, so an int-returning comparison (which could
// mean either) cannot be misread. Key functions order by `key(a) < key(b)`.
//
// Nothing here requires the order to be total. The routines stay memory-safe under any
// predicate: a predicate that is not a strict weak order yields an unspecified permutation of
// the elements or the panic of `panic_on_ord_violation`, never a lost or duplicated element.
#pragma once

#include <compare>
#include <type_traits>

#include "vela/core/panic/location.h"
#include "vela/types.h"

namespace vela::core::slice::sort {

// "the comparison does not implement a total order": raised when a routine observes results
// that no strict weak order can give, after it has put every element back in the slice.
[[noreturn]] void panic_on_ord_violation(
    const panic::location::Location& loc = panic::location::Location::caller());

template <class R>
concept OrderingResult = ::std::is_same_v<R, ::std::strong_ordering> ||
    ::std::is_same_v<R, ::std::weak_ordering> || ::std::is_same_v<R, ::std::partial_ordering>;

// A comparison of two elements in either accepted form.
template <class F, class T>
concept Comparator = requires(F& f, const T& a, const T& b) {
  f(a, b);
}
&&(::std::is_same_v<::std::invoke_result_t<F&, const T&, const T&>, bool> ||
   OrderingResult<::std::remove_cvref_t<::std::invoke_result_t<F&, const T&, const T&>>>);

// A function of one element giving a key that has `<`.
template <class F, class T>
concept KeyFunction = requires(F& f, const T& a) {
  requires ::std::is_convertible_v<decltype(f(a) < f(a)), bool>;
};

// A comparison of an element against a target the caller holds: the ordering of the element
// relative to it (less when the element goes before the target).
template <class F, class T>
concept Probe = requires(F& f, const T& a) {
  f(a);
}
&&OrderingResult<::std::remove_cvref_t<::std::invoke_result_t<F&, const T&>>>;

// The "less" predicate over a comparator in either form.
template <class T, class F>
struct LessBy {
  F* cmp;
  bool operator()(const T& a, const T& b) const {
    if constexpr (::std::is_same_v<::std::invoke_result_t<F&, const T&, const T&>, bool>)
      return (*cmp)(a, b);
    else
      return (*cmp)(a, b) < 0;
  }
};

// The "less" predicate of a key function.
template <class T, class F>
struct LessByKey {
  F* key;
  bool operator()(const T& a, const T& b) const { return (*key)(a) < (*key)(b); }
};

// The natural order of the element type.
template <class T>
struct LessNatural {
  bool operator()(const T& a, const T& b) const { return a < b; }
};

// Every element mover in the routines is a move construction or assignment that must not fail:
// a panic between taking an element out and putting it back could not be repaired.
template <class T>
inline constexpr bool kSortable =
    ::std::is_nothrow_move_constructible_v<T>&& ::std::is_nothrow_move_assignable_v<T>;

}  // namespace vela::core::slice::sort
