// The element-moving basics that every sorting routine shares: moving an element through a
// hole, insertion sort, reversal and the detection of an already sorted prefix.
//
// A "hole" is a slot whose element has been moved into a temporary. The guard that owns the
// temporary puts it back into wherever the hole has travelled when it goes out of scope, also
// when a comparison panics, so the slice always ends holding each of its elements once.
#pragma once

#include <type_traits>

#include "vela/core/mem/move.h"
#include "vela/core/slice/sort/compare.h"
#include "vela/types.h"

namespace vela::core::slice::sort {

// Inputs up to this length are sorted by insertion alone, whatever the element type.
inline constexpr usize INSERTION_SORT_MAX = 20;

// Elements that may be copied as bytes. The fast paths copy them into temporaries and scratch
// freely: the source stays a valid element, which is what their panic safety rests on.
template <class T>
inline constexpr bool kBitwise = ::std::is_trivially_copyable_v<T>;

template <class T>
inline void copy_bits(T* dst, const T* src) {
  __builtin_memcpy(static_cast<void*>(dst), static_cast<const void*>(src), sizeof(T));
}
template <class T>
inline void copy_bits_n(T* dst, const T* src, usize n) {
  if (n != 0)
    __builtin_memcpy(static_cast<void*>(dst), static_cast<const void*>(src), n * sizeof(T));
}
// As copy_bits, for a destination that may be the source itself.
template <class T>
inline void move_bits(T* dst, const T* src) {
  __builtin_memmove(static_cast<void*>(dst), static_cast<const void*>(src), sizeof(T));
}

template <class T>
inline void swap_elements(T* a, T* b) {
  T tmp(::std::move(*a));
  *a = ::std::move(*b);
  *b = ::std::move(tmp);
}

// The temporary of a hole and where the hole is now; the destructor closes the hole.
template <class T>
struct Hole {
  T* value;
  T* dest;
  Hole(T* v, T* d) : value(v), dest(d) {}
  Hole(const Hole&) = delete;
  ~Hole() { *dest = ::std::move(*value); }
};

// Inserts *tail into the sorted run [begin, tail).
template <class T, class Less>
void insert_tail(T* begin, T* tail, Less& less) {
  T* sift = tail - 1;
  if (!less(*tail, *sift)) return;
  T tmp(::std::move(*tail));
  Hole<T> hole{&tmp, tail};
  for (;;) {
    *hole.dest = ::std::move(*sift);
    hole.dest = sift;
    if (sift == begin) break;
    --sift;
    if (!less(tmp, *sift)) break;
  }
}

// Sorts v[0, n) given that v[0, sorted) is sorted already (sorted >= 1).
template <class T, class Less>
void insertion_sort_shift_left(T* v, usize n, usize sorted, Less& less) {
  for (usize i = sorted; i < n; ++i) insert_tail(v, v + i, less);
}

template <class T>
void reverse(T* v, usize n) {
  for (usize i = 0, j = n; i + 1 < j; ++i, --j) swap_elements(v + i, v + j - 1);
}

struct Run {
  usize len;
  bool descending;  // strictly, so reversing it keeps equal elements in order
};

// The longest prefix of v[0, n) that is non-descending or strictly descending.
template <class T, class Less>
Run find_existing_run(const T* v, usize n, Less& less) {
  if (n < 2) return {n, false};
  usize i = 2;
  bool descending = less(v[1], v[0]);
  if (descending) {
    while (i < n && less(v[i], v[i - 1])) ++i;
  } else {
    while (i < n && !less(v[i], v[i - 1])) ++i;
  }
  return {i, descending};
}

}  // namespace vela::core::slice::sort
