// select_nth_unstable: reorders a slice so that the element at an index is the one a sort would
// put there, with nothing greater before it and nothing less after it. In place, no allocation.
//
// Quickselect over the unstable sort's partitions and pivots, which is linear on average; after
// 16 partitions that did not finish it switches to the median of medians of five, whose pivot
// always discards a fixed share of the slice, so the worst case stays linear.
#pragma once

#include "vela/core/panic/location.h"
#include "vela/core/slice/sort/compare.h"
#include "vela/core/slice/sort/insertion.h"
#include "vela/core/slice/sort/unstable.h"
#include "vela/slice.h"
#include "vela/types.h"

namespace vela::core::slice::sort {

// "select_nth_unstable: index {index} is out of range for a slice of length {len}"
[[noreturn]] void select_index_fail(usize index, usize len, const panic::location::Location& loc);

// Places the k-th smallest of v[0, n) at v[k] by the median of medians.
template <class T, class Less>
void median_of_medians(T* v, usize n, usize k, Less& less) {
  for (;;) {
    if (n <= 10) {
      if (n > 1) insertion_sort_shift_left(v, n, 1, less);
      return;
    }
    // The median of each group of five goes to the front (group g's to v[g], a slot of a
    // group already done).
    const usize groups = n / 5;
    for (usize g = 0; g < groups; ++g) {
      T* group = v + 5 * g;
      insertion_sort_shift_left(group, 5, 1, less);
      swap_elements(v + g, group + 2);
    }
    median_of_medians(v, groups, groups / 2, less);
    usize mid = partition(v, n, groups / 2, less);
    if (mid == k) return;
    if (k < mid) {
      n = mid;
    } else {
      v += mid + 1;
      n -= mid + 1;
      k -= mid + 1;
    }
  }
}

template <class T, class Less>
void select_nth_impl(T* v, usize n, usize k, Less less) {
  static_assert(kSortable<T>, "selection moves elements: their move must be noexcept");
  if (k == n - 1) {
    usize max = 0;
    for (usize i = 1; i < n; ++i)
      if (!less(v[i], v[max])) max = i;
    swap_elements(v + max, v + k);
    return;
  }
  if (k == 0) {
    usize min = 0;
    for (usize i = 1; i < n; ++i)
      if (less(v[i], v[min])) min = i;
    swap_elements(v + min, v);
    return;
  }
  const T* ancestor = nullptr;
  u32 limit = 16;
  for (;;) {
    if (n <= 10) {
      insertion_sort_shift_left(v, n, 1, less);
      return;
    }
    if (limit == 0) {
      median_of_medians(v, n, k, less);
      return;
    }
    --limit;
    usize p = choose_pivot(v, n, less);
    if (ancestor != nullptr && !less(*ancestor, v[p])) {
      // Everything not greater than the pivot equals it (see the unstable sort).
      auto not_greater = [&less](const T& a, const T& b) { return !less(b, a); };
      usize num_le = partition(v, n, p, not_greater);
      if (k <= num_le) return;
      v += num_le + 1;
      n -= num_le + 1;
      k -= num_le + 1;
      ancestor = nullptr;
      continue;
    }
    usize mid = partition(v, n, p, less);
    if (mid == k) return;
    if (mid < k) {
      ancestor = v + mid;
      v += mid + 1;
      n -= mid + 1;
      k -= mid + 1;
    } else {
      n = mid;
    }
  }
}

}  // namespace vela::core::slice::sort

namespace vela::core::slice {

// What select_nth_unstable leaves: the elements not greater than the selected one, the selected
// one, and the elements not less than it.
template <class T>
struct Selected {
  MutSlice<T> lesser;
  T& nth;
  MutSlice<T> greater;
};

template <class T>
Selected<T> split_at_selected(MutSlice<T> s, usize index) {
  return {MutSlice<T>(s.data(), index), s.data()[index],
          MutSlice<T>(s.data() + index + 1, s.len() - index - 1)};
}

// Panics when index >= len.
template <class T>
Selected<T> select_nth_unstable(
    MutSlice<T> s, usize index,
    const panic::location::Location& loc = panic::location::Location::caller()) {
  if (index >= s.len()) sort::select_index_fail(index, s.len(), loc);
  sort::select_nth_impl(s.data(), s.len(), index, sort::LessNatural<T>{});
  return split_at_selected(s, index);
}

template <class T, class F>
requires sort::Comparator<F, T> Selected<T> select_nth_unstable_by(
    MutSlice<T> s, usize index, F&& cmp,
    const panic::location::Location& loc = panic::location::Location::caller()) {
  if (index >= s.len()) sort::select_index_fail(index, s.len(), loc);
  sort::select_nth_impl(s.data(), s.len(), index,
                        sort::LessBy<T, ::std::remove_reference_t<F>>{&cmp});
  return split_at_selected(s, index);
}

template <class T, class F>
requires sort::KeyFunction<F, T> Selected<T> select_nth_unstable_by_key(
    MutSlice<T> s, usize index, F&& key,
    const panic::location::Location& loc = panic::location::Location::caller()) {
  if (index >= s.len()) sort::select_index_fail(index, s.len(), loc);
  sort::select_nth_impl(s.data(), s.len(), index,
                        sort::LessByKey<T, ::std::remove_reference_t<F>>{&key});
  return split_at_selected(s, index);
}

}  // namespace vela::core::slice
