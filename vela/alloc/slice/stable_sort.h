// The stable sort: equal elements keep their order. O(n log n) comparisons in the worst case
// and O(n) on input made of a few sorted or strictly descending runs.
//
// A natural merge sort. It walks the slice once, taking each existing run (a strictly
// descending one is reversed in place) and extending runs shorter than a minimum with the small
// sort; it merges neighbouring runs in the order of a balanced merge tree over their positions,
// so that runs of very different lengths merge cheaply and the pending runs fit a fixed stack.
// Before a merge it trims the elements of either run that are already in their final place
// (found by binary search), and skips the merge when the two runs are in order already.
//
// One merge moves the shorter run into scratch and merges from that end, so the scratch holds
// half the slice: a 4 KiB stack buffer when that suffices, otherwise one block from the
// allocation entry points, freed when the sort ends or unwinds. A merge keeps a gap of exactly
// the elements still in scratch; its guard moves them into the gap whatever way the merge
// ends, so a panicking comparison leaves each element in the slice once.
#pragma once

#include <new>
#include <type_traits>

#include "vela/alloc/alloc/handle_alloc_error.h"
#include "vela/core/alloc/layout.h"
#include "vela/core/mem/move.h"
#include "vela/core/slice/search.h"
#include "vela/core/slice/sort/compare.h"
#include "vela/core/slice/sort/insertion.h"
#include "vela/core/slice/sort/small_sort.h"
#include "vela/core/slice/sort/unstable.h"
#include "vela/slice.h"
#include "vela/types.h"

namespace vela::alloc::slice::stable {

using core::slice::sort::copy_bits;
using core::slice::sort::copy_bits_n;
using core::slice::sort::kBitwise;
using core::slice::sort::kSmallNetwork;

// Uninitialized room for `len` elements.
template <class T>
class Scratch {
 public:
  static constexpr usize STACK_BYTES = 4096;

  explicit Scratch(usize len) : len_(len) {
    if (len * sizeof(T) <= STACK_BYTES) {
      ptr_ = reinterpret_cast<T*>(stack_);
    } else {
      ptr_ = static_cast<T*>(alloc::alloc_or_fail(layout()));
      heap_ = true;
    }
  }
  Scratch(const Scratch&) = delete;
  ~Scratch() {
    if (heap_) alloc::dealloc(ptr_, layout());
  }
  T* ptr() const { return ptr_; }

 private:
  core::alloc::Layout layout() const {
    return core::alloc::Layout::from_size_align_unchecked(len_ * sizeof(T), alignof(T));
  }

  T* ptr_;
  usize len_;
  bool heap_ = false;
  alignas(T) alignas(16) unsigned char stack_[STACK_BYTES];
};

// The elements of one run taken into scratch during a merge, and the gap in the slice that
// has room for exactly those still there. Dropping it moves them into the gap and ends the
// scratch copies' lives.
template <class T>
struct MergeGap {
  T* scratch;     // where the run was moved
  usize taken;    // how many elements were moved there
  T* rest_begin;  // the elements still in scratch
  T* rest_end;
  T* gap;  // where they belong in the slice

  MergeGap(T* s, usize n, T* begin, T* end, T* g)
      : scratch(s), taken(n), rest_begin(begin), rest_end(end), gap(g) {}
  MergeGap(const MergeGap&) = delete;
  ~MergeGap() {
    if constexpr (kBitwise<T>) {
      copy_bits_n(gap, rest_begin, static_cast<usize>(rest_end - rest_begin));
    } else {
      for (T* p = rest_begin; p != rest_end; ++p, ++gap) *gap = ::std::move(*p);
      for (usize i = 0; i < taken; ++i) scratch[i].~T();
    }
  }
};

template <class T>
void take_into_scratch(T* scratch, T* src, usize n) {
  if constexpr (kBitwise<T>)
    copy_bits_n(scratch, src, n);
  else
    for (usize i = 0; i < n; ++i) ::new (static_cast<void*>(scratch + i)) T(::std::move(src[i]));
}

// Merges v[0, mid) with v[mid, len) when the left run is the shorter: it goes to scratch and
// the merge runs from the front.
template <class T, class Less>
void merge_low(T* v, usize len, usize mid, T* scratch, Less& less) {
  take_into_scratch(scratch, v, mid);
  MergeGap<T> st{scratch, mid, scratch, scratch + mid, v};
  T* right = v + mid;
  T* const right_end = v + len;
  while (st.rest_begin != st.rest_end && right != right_end) {
    bool take_right = less(*right, *st.rest_begin);
    if constexpr (kBitwise<T>) {
      copy_bits(st.gap, take_right ? right : st.rest_begin);
      right += take_right;
      st.rest_begin += !take_right;
    } else if (take_right) {
      *st.gap = ::std::move(*right++);
    } else {
      *st.gap = ::std::move(*st.rest_begin++);
    }
    ++st.gap;
  }
}

// Merges v[0, mid) with v[mid, len) when the right run is the shorter: it goes to scratch and
// the merge runs from the back.
template <class T, class Less>
void merge_high(T* v, usize len, usize mid, T* scratch, Less& less) {
  const usize right_len = len - mid;
  take_into_scratch(scratch, v + mid, right_len);
  MergeGap<T> st{scratch, right_len, scratch, scratch + right_len, v + mid};
  T* out = v + len;
  while (st.rest_end != st.rest_begin && st.gap != v) {
    bool take_left = less(st.rest_end[-1], st.gap[-1]);
    --out;
    if constexpr (kBitwise<T>) {
      copy_bits(out, take_left ? st.gap - 1 : st.rest_end - 1);
      st.gap -= take_left;
      st.rest_end -= !take_left;
    } else if (take_left) {
      *out = ::std::move(*--st.gap);
    } else {
      *out = ::std::move(*--st.rest_end);
    }
  }
}

// Merges the sorted runs v[0, mid) and v[mid, len), both non-empty; scratch has room for the
// shorter of them.
template <class T, class Less>
void merge(T* v, usize len, usize mid, T* scratch, Less& less) {
  if (!less(v[mid], v[mid - 1])) return;  // in order already
  // Left elements not greater than the right run's first, and right elements not less than the
  // left run's last, are in place already.
  const T& first_right = v[mid];
  const T& last_left = v[mid - 1];
  usize start = core::slice::partition_point(Slice<T>(v, mid),
                                             [&](const T& x) { return !less(first_right, x); });
  usize end = mid + core::slice::partition_point(Slice<T>(v + mid, len - mid),
                                                 [&](const T& x) { return less(x, last_left); });
  v += start;
  len = end - start;
  mid -= start;
  if (mid <= len - mid)
    merge_low(v, len, mid, scratch, less);
  else
    merge_high(v, len, mid, scratch, less);
}

// Runs shorter than this are extended by the small sort.
template <class T>
inline constexpr usize kMinRun = kSmallNetwork<T> ? core::slice::sort::SMALL_SORT_MAX : 16;

// Makes a sorted run at the start of v[0, n) and returns its length.
template <class T, class Less>
usize create_run(T* v, usize n, T* scratch, Less& less) {
  core::slice::sort::Run run = core::slice::sort::find_existing_run(v, n, less);
  if (run.len >= kMinRun<T> || run.len == n) {
    if (run.descending) core::slice::sort::reverse(v, run.len);
    return run.len;
  }
  const usize len = n < kMinRun<T> ? n : kMinRun<T>;
  if constexpr (kSmallNetwork<T>) {
    core::slice::sort::small_sort_network(v, len, scratch, less);
  } else {
    if (run.descending) core::slice::sort::reverse(v, run.len);
    core::slice::sort::insertion_sort_shift_left(v, len, run.len, less);
  }
  return len;
}

// The depth in a balanced merge tree over [0, n) of the node that merges the runs
// [left, mid) and [mid, right): the number of leading bits that the scaled midpoints of the
// two runs share. Deeper merges happen first.
inline u32 merge_tree_depth(usize left, usize mid, usize right, u64 scale) {
  const u64 x = scale * (left + mid);
  const u64 y = scale * (mid + right);
  return static_cast<u32>(__builtin_clzll(x ^ y));
}

template <class T, class Less>
void merge_sort(T* v, usize n, T* scratch, Less& less) {
  struct Pending {
    usize start;
    usize len;
    u32 depth;
  };
  // Depths on the stack strictly increase and lie in [1, 63].
  Pending stack[64];
  usize top = 0;
  const u64 scale = ((u64{1} << 62) + n - 1) / n;

  usize prev_start = 0;
  usize prev_len = create_run(v, n, scratch, less);
  usize pos = prev_len;
  for (;;) {
    usize next_len = 0;
    u32 depth = 0;  // past the end everything pending is merged
    if (pos < n) {
      next_len = create_run(v + pos, n - pos, scratch, less);
      depth = merge_tree_depth(prev_start, pos, pos + next_len, scale);
    }
    while (top > 0 && stack[top - 1].depth >= depth) {
      const Pending left = stack[--top];
      merge(v + left.start, left.len + prev_len, left.len, scratch, less);
      prev_start = left.start;
      prev_len += left.len;
    }
    if (pos >= n) return;
    stack[top++] = {prev_start, prev_len, depth};
    prev_start = pos;
    prev_len = next_len;
    pos += next_len;
  }
}

// Splits v[0, n) stably through scratch (n slots) around `pivot`, a copy of v[pivot_pos]: the
// elements for which pred(element, pivot) holds go first, the rest after, each side in its
// original order. The pivot's own element goes left when `pivot_left`, without asking pred.
// The slice is only written once every comparison is done. Returns the size of the first side.
template <class T, class Pred>
usize stable_partition(T* v, usize n, T* scratch, usize pivot_pos, bool pivot_left, const T& pivot,
                       Pred& pred) {
  usize left = 0;
  T* const back = scratch + n - 1;  // the second side is written downwards from here
  auto place = [&](usize i, bool to_left) {
    T* dst = to_left ? scratch + left : back - (i - left);
    copy_bits(dst, v + i);
    left += to_left;
  };
  for (usize i = 0; i < pivot_pos; ++i) place(i, pred(v[i], pivot));
  place(pivot_pos, pivot_left);
  for (usize i = pivot_pos + 1; i < n; ++i) place(i, pred(v[i], pivot));
  copy_bits_n(v, scratch, left);
  for (usize j = 0; j < n - left; ++j) copy_bits(v + left + j, back - j);
  return left;
}

// A stable quicksort for elements that copy as bytes, with scratch of n slots: partitions
// through scratch, splits off every element equal to a pivot that equals the enclosing pivot
// (so few distinct keys cost few passes), and hands a path that partitioned badly 2*log2(n)
// times to the merge sort.
template <class T, class Less>
void stable_quicksort(T* v, usize n, T* scratch, u32 limit, const T* ancestor, Less& less) {
  static_assert(kBitwise<T>);
  for (;;) {
    if (n <= core::slice::sort::SMALL_SORT_MAX) {
      if (n >= 2) core::slice::sort::small_sort_network(v, n, scratch, less);
      return;
    }
    if (limit == 0) {
      merge_sort(v, n, scratch, less);
      return;
    }
    --limit;
    const usize p = core::slice::sort::choose_pivot(v, n, less);
    alignas(T) unsigned char pivot_bytes[sizeof(T)];
    copy_bits(reinterpret_cast<T*>(pivot_bytes), v + p);
    const T& pivot = *reinterpret_cast<const T*>(pivot_bytes);
    if (ancestor == nullptr || less(*ancestor, pivot)) {
      const usize num_lt = stable_partition(v, n, scratch, p, false, pivot, less);
      if (num_lt != 0) {
        stable_quicksort(v + num_lt, n - num_lt, scratch, limit, &pivot, less);
        n = num_lt;
        continue;
      }
      // Nothing is less than the pivot, so the slice is unchanged and the pivot a minimum.
    }
    // Everything not greater than the pivot equals it: one pass puts all of them in place.
    auto not_greater = [&less](const T& a, const T& b) { return !less(b, a); };
    const usize num_le = stable_partition(v, n, scratch, p, true, pivot, not_greater);
    v += num_le;
    n -= num_le;
    ancestor = nullptr;
  }
}

// Whether v[0, n) (n >= 1024) seems to hold few distinct keys: a sorted sample of 128 evenly
// spaced elements has at least four neighbours that are equal. With 128 samples that happens
// for up to about two thousand distinct keys and almost never for more, which is where
// splitting off equal keys starts to beat merging.
template <class T, class Less>
bool likely_few_distinct(const T* v, usize n, Less& less) {
  constexpr usize SAMPLES = 128;
  alignas(T) unsigned char raw[SAMPLES * sizeof(T)];
  T* sample = reinterpret_cast<T*>(raw);
  for (usize i = 0; i < SAMPLES; ++i) copy_bits(sample + i, v + i * (n / SAMPLES));
  core::slice::sort::sort_unstable_impl(sample, SAMPLES, less);
  usize equal = 0;
  for (usize i = 1; i < SAMPLES; ++i) equal += !less(sample[i - 1], sample[i]);
  return equal >= 4;
}

// Whether at least half of v[0, n) lies in runs long enough for merging to beat partitioning;
// gives up as soon as that can no longer be.
template <class T, class Less>
bool mostly_long_runs(const T* v, usize n, Less& less) {
  usize good = 64;
  while (good * good < n) good *= 2;  // about the square root of n
  usize covered = 0;
  for (usize pos = 0; pos < n;) {
    const usize len = core::slice::sort::find_existing_run(v + pos, n - pos, less).len;
    if (len >= good) covered += len;
    pos += len;
    if (pos - covered > n / 2) return false;
  }
  return true;
}

// The stable quicksort takes scratch for the whole slice up to this size. It serves slices with
// few distinct keys that are not made of long runs; everything else is merged with scratch for
// half.
inline constexpr usize QUICKSORT_SCRATCH_MAX = usize{8} << 20;

template <class T, class Less>
void stable_sort_impl(T* v, usize n, Less less) {
  static_assert(core::slice::sort::kSortable<T>,
                "sorting moves elements: their move must be noexcept");
  if (n < 2) return;
  if (n <= core::slice::sort::INSERTION_SORT_MAX) {
    core::slice::sort::insertion_sort_shift_left(v, n, 1, less);
    return;
  }
  core::slice::sort::Run first = core::slice::sort::find_existing_run(v, n, less);
  if (first.len == n) {
    if (first.descending) core::slice::sort::reverse(v, n);
    return;
  }
  usize room = n / 2;
  if constexpr (kSmallNetwork<T>) {
    if (n >= 1024 && n * sizeof(T) <= QUICKSORT_SCRATCH_MAX && likely_few_distinct(v, n, less) &&
        !mostly_long_runs(v, n, less)) {
      Scratch<T> scratch(
          n < core::slice::sort::SMALL_SORT_SCRATCH ? core::slice::sort::SMALL_SORT_SCRATCH : n);
      stable_quicksort(v, n, scratch.ptr(), 2 * core::slice::sort::ilog2(n),
                       static_cast<const T*>(nullptr), less);
      return;
    }
    if (room < core::slice::sort::SMALL_SORT_SCRATCH) room = core::slice::sort::SMALL_SORT_SCRATCH;
  }
  Scratch<T> scratch(room);
  merge_sort(v, n, scratch.ptr(), less);
}

}  // namespace vela::alloc::slice::stable

namespace vela::alloc::slice {

// Sorts by `<` of the element type, keeping equal elements in order.
template <class T>
void sort(MutSlice<T> s) {
  stable::stable_sort_impl(s.data(), s.len(), core::slice::sort::LessNatural<T>{});
}

// Sorts stably by a comparator (a bool "less" or a three-way comparison).
template <class T, class F>
requires core::slice::sort::Comparator<F, T>
void sort_by(MutSlice<T> s, F&& cmp) {
  stable::stable_sort_impl(s.data(), s.len(),
                           core::slice::sort::LessBy<T, ::std::remove_reference_t<F>>{&cmp});
}

// Sorts stably by `key(a) < key(b)`; the key is computed on every comparison.
template <class T, class F>
requires core::slice::sort::KeyFunction<F, T>
void sort_by_key(MutSlice<T> s, F&& key) {
  stable::stable_sort_impl(s.data(), s.len(),
                           core::slice::sort::LessByKey<T, ::std::remove_reference_t<F>>{&key});
}

}  // namespace vela::alloc::slice
