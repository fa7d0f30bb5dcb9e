// Tuple<A, B, ...>: a few values of different types held together by value.
//
// An aggregate with one public member per element, named `_0`, `_1`, ... in order, so that
// structured bindings take it apart (`auto [k, v] = t;`) and brace initialization builds it
// (`Tuple<u32, Str>{7, "seven"}`). Elements may be references: the hash map hands out its
// entries as `Tuple<const K&, V&>`. Tuples compare element by element, format as "(a, b)" and
// hash their elements in order (Debug is in tuple_fmt.h, which the formatter brings).
//
// (The C++ standard tuple lives in headers that every program including the library would
// then parse; this covers the arities the library and its users need, one to four.)
#pragma once

#include "vela/types.h"

namespace vela::core::tuple {

template <class... T>
struct Tuple;

template <class A>
struct Tuple<A> {
  A _0;
  friend constexpr bool operator==(const Tuple& a, const Tuple& b) { return a._0 == b._0; }
};

template <class A, class B>
struct Tuple<A, B> {
  A _0;
  B _1;
  friend constexpr bool operator==(const Tuple& a, const Tuple& b) {
    return a._0 == b._0 && a._1 == b._1;
  }
};

template <class A, class B, class C>
struct Tuple<A, B, C> {
  A _0;
  B _1;
  C _2;
  friend constexpr bool operator==(const Tuple& a, const Tuple& b) {
    return a._0 == b._0 && a._1 == b._1 && a._2 == b._2;
  }
};

template <class A, class B, class C, class D>
struct Tuple<A, B, C, D> {
  A _0;
  B _1;
  C _2;
  D _3;
  friend constexpr bool operator==(const Tuple& a, const Tuple& b) {
    return a._0 == b._0 && a._1 == b._1 && a._2 == b._2 && a._3 == b._3;
  }
};

// Calls `f(element)` for every element in order.
template <class F, class A>
constexpr void for_each(const Tuple<A>& t, F&& f) {
  f(t._0);
}
template <class F, class A, class B>
constexpr void for_each(const Tuple<A, B>& t, F&& f) {
  f(t._0);
  f(t._1);
}
template <class F, class A, class B, class C>
constexpr void for_each(const Tuple<A, B, C>& t, F&& f) {
  f(t._0);
  f(t._1);
  f(t._2);
}
template <class F, class A, class B, class C, class D>
constexpr void for_each(const Tuple<A, B, C, D>& t, F&& f) {
  f(t._0);
  f(t._1);
  f(t._2);
  f(t._3);
}

}  // namespace vela::core::tuple

namespace vela {
using core::tuple::Tuple;
}
