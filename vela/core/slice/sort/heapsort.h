// Heapsort: the unstable sort's fallback when its partitions keep coming out lopsided, which
// bounds its worst case at O(n log n). In place, swaps only, every index checked against the
// heap's length, so any predicate leaves a permutation.
#pragma once

#include "vela/core/slice/sort/insertion.h"
#include "vela/types.h"

namespace vela::core::slice::sort {

// Moves v[node] down the max-heap v[0, n) until both children are not greater.
template <class T, class Less>
void sift_down(T* v, usize n, usize node, Less& less) {
  for (;;) {
    usize child = 2 * node + 1;
    if (child >= n) return;
    if (child + 1 < n && less(v[child], v[child + 1])) ++child;
    if (!less(v[node], v[child])) return;
    swap_elements(v + node, v + child);
    node = child;
  }
}

template <class T, class Less>
void heapsort(T* v, usize n, Less& less) {
  for (usize i = n / 2; i-- > 0;) sift_down(v, n, i, less);
  for (usize end = n; end-- > 1;) {
    swap_elements(v, v + end);
    sift_down(v, end, 0, less);
  }
}

}  // namespace vela::core::slice::sort
