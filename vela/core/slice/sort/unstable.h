// The unstable sort: in place, no allocation, O(n log n) in the worst case.
//
// A quicksort whose pivot is a median of three (of three medians of three, recursively, for
// longer slices), so that sorted, reversed and other patterned inputs still split evenly. It
// defeats the remaining bad cases in two ways: a pivot equal to the pivot of an enclosing
// partition means the slice holds many equal elements, so it splits off everything equal to it
// in one pass and never recurses into them; and after 2*log2(n) partitions on one path it
// switches to heapsort. An input that is already sorted or strictly descending is recognised in
// one pass and finished (reversed) without partitioning.
//
// Elements that copy as bytes are partitioned without branches on the comparison (a cyclic
// Lomuto pass that moves every element through one hole) and finished by the network small
// sort; other elements by a Hoare pass that swaps misplaced pairs and by insertion sort.
// Every loop is bounded by indices, never by the pivot acting as a sentinel, so a predicate
// that is not a total order cannot make a scan leave the slice.
#pragma once

#include "vela/core/slice/sort/compare.h"
#include "vela/core/slice/sort/heapsort.h"
#include "vela/core/slice/sort/insertion.h"
#include "vela/core/slice/sort/small_sort.h"
#include "vela/slice.h"
#include "vela/types.h"

namespace vela::core::slice::sort {

// From this length the pivot is a recursive median rather than a median of three.
inline constexpr usize PSEUDO_MEDIAN_MIN = 64;

inline u32 ilog2(usize n) {
  return 63u - static_cast<u32>(__builtin_clzll(n | 1));
}

template <class T, class Less>
const T* median3(const T* a, const T* b, const T* c, Less& less) {
  bool x = less(*b, *a);
  bool y = less(*c, *a);
  if (x != y) return a;  // a lies between b and c
  bool z = less(*c, *b);
  return (z ^ x) ? c : b;
}

// The median of three medians of three, at n/8 spacing, down to runs of eight.
template <class T, class Less>
const T* median3_rec(const T* a, const T* b, const T* c, usize n, Less& less) {
  if (n * 8 >= PSEUDO_MEDIAN_MIN) {
    const usize n8 = n / 8;
    a = median3_rec(a, a + n8 * 4, a + n8 * 7, n8, less);
    b = median3_rec(b, b + n8 * 4, b + n8 * 7, n8, less);
    c = median3_rec(c, c + n8 * 4, c + n8 * 7, n8, less);
  }
  return median3(a, b, c, less);
}

// The index of the pivot for v[0, n), n >= 8.
template <class T, class Less>
usize choose_pivot(const T* v, usize n, Less& less) {
  const usize n8 = n / 8;
  const T* a = v;
  const T* b = v + n8 * 4;
  const T* c = v + n8 * 7;
  const T* p = n < PSEUDO_MEDIAN_MIN ? median3(a, b, c, less) : median3_rec(a, b, c, n8, less);
  return static_cast<usize>(p - v);
}

// Partitions v[0, n) (n >= 1) around `pivot`, which lies outside it, moving every element
// through one hole: each step moves the first not-less element into the hole and the scanned
// element into its place, and counts the scanned element as less or not without a branch.
// The element taken out first closes the hole last. Returns the number of elements less than
// the pivot, which end up first.
template <class T, class Less>
usize partition_lomuto_cyclic(T* v, usize n, const T& pivot, Less& less) {
  struct Gap {
    T* pos;
    alignas(T) unsigned char value[sizeof(T)];
    const T& held() const { return *reinterpret_cast<const T*>(value); }
    ~Gap() { copy_bits(pos, reinterpret_cast<const T*>(value)); }
  };
  Gap gap;
  gap.pos = v;
  copy_bits(reinterpret_cast<T*>(gap.value), v);
  usize num_lt = 0;
  T* right = v + 1;
  T* const end = v + n;
  auto step = [&] {
    bool is_lt = less(*right, pivot);
    T* left = v + num_lt;
    move_bits(gap.pos, left);
    copy_bits(left, right);
    gap.pos = right;
    num_lt += is_lt;
    ++right;
  };
  while (right + 1 < end) {
    step();
    step();
  }
  if (right < end) step();
  // The held element: the first not-less element moves into the hole, the hole moves to its
  // place and the guard fills it with the held element.
  bool is_lt = less(gap.held(), pivot);
  T* left = v + num_lt;
  move_bits(gap.pos, left);
  gap.pos = left;
  return num_lt + is_lt;
}

// Partitions v[0, n) around `pivot`, which lies outside it, by swapping pairs that are on the
// wrong side. Returns the number of elements less than the pivot, which end up first.
template <class T, class Less>
usize partition_hoare(T* v, usize n, const T& pivot, Less& less) {
  usize l = 0;
  usize r = n;
  for (;;) {
    while (l < r && less(v[l], pivot)) ++l;
    while (l < r && !less(v[r - 1], pivot)) --r;
    if (l >= r) return l;
    --r;
    swap_elements(v + l, v + r);
    ++l;
  }
}

// Partitions v[0, n) around v[pivot]: afterwards v[m] is the pivot, v[0, m) are less than it
// and v[m + 1, n) are not. Returns m.
template <class T, class Less>
usize partition(T* v, usize n, usize pivot, Less& less) {
  swap_elements(v, v + pivot);
  usize m;
  if constexpr (kBitwise<T> && sizeof(T) <= 96)
    m = n > 1 ? partition_lomuto_cyclic(v + 1, n - 1, *v, less) : 0;
  else
    m = partition_hoare(v + 1, n - 1, *v, less);
  swap_elements(v, v + m);
  return m;
}

// The finishing sort of a short slice.
template <class T, class Less>
void small_sort(T* v, usize n, Less& less) {
  if constexpr (kSmallNetwork<T>)
    small_sort_on_stack(v, n, less);
  else if (n > 1)
    insertion_sort_shift_left(v, n, 1, less);
}

template <class T>
inline constexpr usize kSmallSortMax = kSmallNetwork<T> ? SMALL_SORT_MAX : INSERTION_SORT_MAX;

// Every element of v[0, n) is not less than *ancestor (when given), the pivot of an enclosing
// partition; `limit` is how many more partitions this path may take before heapsort.
template <class T, class Less>
void quicksort(T* v, usize n, const T* ancestor, u32 limit, Less& less) {
  for (;;) {
    if (n <= kSmallSortMax<T>) {
      small_sort(v, n, less);
      return;
    }
    if (limit == 0) {
      heapsort(v, n, less);
      return;
    }
    --limit;
    usize p = choose_pivot(v, n, less);
    if (ancestor != nullptr && !less(*ancestor, v[p])) {
      // The pivot equals the ancestor and so is a minimum here: everything not greater than it
      // is equal to it and already in place after one pass.
      auto not_greater = [&less](const T& a, const T& b) { return !less(b, a); };
      usize num_le = partition(v, n, p, not_greater);
      v += num_le + 1;
      n -= num_le + 1;
      ancestor = nullptr;
      continue;
    }
    usize mid = partition(v, n, p, less);
    quicksort(v, mid, ancestor, limit, less);
    ancestor = v + mid;
    v += mid + 1;
    n -= mid + 1;
  }
}

template <class T, class Less>
void sort_unstable_impl(T* v, usize n, Less less) {
  static_assert(kSortable<T>, "sorting moves elements: their move must be noexcept");
  if (n < 2) return;
  if (n <= INSERTION_SORT_MAX) {
    insertion_sort_shift_left(v, n, 1, less);
    return;
  }
  Run run = find_existing_run(v, n, less);
  if (run.len == n) {
    if (run.descending) reverse(v, n);
    return;
  }
  quicksort(v, n, static_cast<const T*>(nullptr), 2 * ilog2(n), less);
}

}  // namespace vela::core::slice::sort

namespace vela::core::slice {

// Sorts by `<` of the element type, in place and without allocating; equal elements may be
// reordered.
template <class T>
void sort_unstable(MutSlice<T> s) {
  sort::sort_unstable_impl(s.data(), s.len(), sort::LessNatural<T>{});
}

// Sorts by a comparator (a bool "less" or a three-way comparison; see compare.h).
template <class T, class F>
requires sort::Comparator<F, T>
void sort_unstable_by(MutSlice<T> s, F&& cmp) {
  sort::sort_unstable_impl(s.data(), s.len(), sort::LessBy<T, ::std::remove_reference_t<F>>{&cmp});
}

// Sorts by `key(a) < key(b)`; the key is computed on every comparison.
template <class T, class F>
requires sort::KeyFunction<F, T>
void sort_unstable_by_key(MutSlice<T> s, F&& key) {
  sort::sort_unstable_impl(s.data(), s.len(),
                           sort::LessByKey<T, ::std::remove_reference_t<F>>{&key});
}

}  // namespace vela::core::slice
