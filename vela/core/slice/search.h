// Queries of sorted slices: is_sorted, binary search and partition_point.
//
// The binary search halves its window without branching on the comparison, so its cost does
// not depend on the data. When several elements match, which of them it finds is unspecified;
// partition_point gives the first position where a predicate stops holding.
#pragma once

#include "vela/core/result/result.h"
#include "vela/core/slice/sort/compare.h"
#include "vela/slice.h"
#include "vela/types.h"

namespace vela::core::slice {

// Whether no element is less than the one before it.
template <class T>
bool is_sorted(Slice<T> s) {
  for (usize i = 1; i < s.len(); ++i)
    if (s[i] < s[i - 1]) return false;
  return true;
}

template <class T, class F>
requires sort::Comparator<F, T>
bool is_sorted_by(Slice<T> s, F&& cmp) {
  sort::LessBy<T, ::std::remove_reference_t<F>> less{&cmp};
  for (usize i = 1; i < s.len(); ++i)
    if (less(s[i], s[i - 1])) return false;
  return true;
}

template <class T, class F>
requires sort::KeyFunction<F, T>
bool is_sorted_by_key(Slice<T> s, F&& key) {
  for (usize i = 1; i < s.len(); ++i)
    if (key(s[i]) < key(s[i - 1])) return false;
  return true;
}

// Searches a slice sorted by the order that `probe` describes: probe(element) is the
// element's ordering relative to the target. Ok(index) of a matching element, or Err(index)
// where the target would be inserted to keep the order.
template <class T, class F>
requires sort::Probe<F, T>
[[nodiscard]] Result<usize, usize> binary_search_by(Slice<T> s, F&& probe) {
  usize size = s.len();
  if (size == 0) return Err(usize{0});
  usize base = 0;
  while (size > 1) {
    const usize half = size / 2;
    const usize mid = base + half;
    base = probe(s[mid]) > 0 ? base : mid;
    size -= half;
  }
  auto c = probe(s[base]);
  if (c == 0) return Ok(base);
  return Err(base + static_cast<usize>(c < 0));
}

// binary_search_by with the order of `<` on the element type.
template <class T>
[[nodiscard]] Result<usize, usize> binary_search(Slice<T> s, const T& target) {
  return binary_search_by(s, [&target](const T& e) {
    if (e < target) return ::std::weak_ordering::less;
    if (target < e) return ::std::weak_ordering::greater;
    return ::std::weak_ordering::equivalent;
  });
}

// binary_search_by for a slice sorted by `key`, looking for an element whose key is `target`.
template <class T, class K, class F>
[[nodiscard]] Result<usize, usize> binary_search_by_key(Slice<T> s, const K& target, F&& key) {
  return binary_search_by(s, [&](const T& e) {
    const auto& k = key(e);
    if (k < target) return ::std::weak_ordering::less;
    if (target < k) return ::std::weak_ordering::greater;
    return ::std::weak_ordering::equivalent;
  });
}

// For a slice whose elements satisfy `pred` up to some point and fail it after: the index of
// the first element that fails it (the length when all satisfy it).
template <class T, class F>
[[nodiscard]] usize partition_point(Slice<T> s, F&& pred) {
  usize lo = 0;
  usize size = s.len();
  while (size > 0) {
    const usize half = size / 2;
    if (pred(s[lo + half])) {
      lo += half + 1;
      size -= half + 1;
    } else {
      size = half;
    }
  }
  return lo;
}

}  // namespace vela::core::slice
