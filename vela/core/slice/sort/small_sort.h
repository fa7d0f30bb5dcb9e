// The sort of short runs for elements that copy as bytes: sorting networks of four and eight,
// insertion to extend them, and one merge of two halves from both ends at once.
//
// It is stable, so the stable sort uses it to make its first runs and the unstable sort for
// what its partitions leave. The elements go into scratch (at least len + 16 elements) while
// the slice keeps its copies, and the final merge writes them back; a guard copies the scratch
// back over the slice if a comparison panics during that merge, so the slice is a permutation
// of its elements at every point where a panic can leave.
#pragma once

#include <initializer_list>

#include "vela/core/slice/sort/compare.h"
#include "vela/core/slice/sort/insertion.h"
#include "vela/types.h"

namespace vela::core::slice::sort {

// Inputs up to this length go to the small sort; it needs SMALL_SORT_MAX + 16 slots of scratch.
inline constexpr usize SMALL_SORT_MAX = 32;
inline constexpr usize SMALL_SORT_SCRATCH = SMALL_SORT_MAX + 16;

// Whether T takes the network path: it copies as bytes and its scratch fits a small stack
// array.
template <class T>
inline constexpr bool kSmallNetwork = kBitwise<T> && sizeof(T) <= 64;

template <class T>
inline const T* pick(bool c, const T* if_true, const T* if_false) {
  return c ? if_true : if_false;
}

// Sorts the four elements at src stably into dst (not overlapping).
template <class T, class Less>
void sort4_stable(const T* src, T* dst, Less& less) {
  // Two ordered pairs a <= b and c <= d, each keeping equal elements in order.
  bool c1 = less(src[1], src[0]);
  bool c2 = less(src[3], src[2]);
  const T* a = src + c1;
  const T* b = src + !c1;
  const T* c = src + 2 + c2;
  const T* d = src + 2 + !c2;
  // The minimum is a or c, the maximum b or d; ties go to the element that came first for the
  // minimum and to the one that came last for the maximum. The two left over keep their
  // original order before the last comparison.
  bool c3 = less(*c, *a);
  bool c4 = less(*d, *b);
  const T* min = pick(c3, c, a);
  const T* max = pick(c4, b, d);
  const T* left = pick(c3, a, pick(c4, c, b));
  const T* right = pick(c4, d, pick(c3, b, c));
  bool c5 = less(*right, *left);
  copy_bits(dst + 0, min);
  copy_bits(dst + 1, pick(c5, right, left));
  copy_bits(dst + 2, pick(c5, left, right));
  copy_bits(dst + 3, max);
}

// Merges the sorted halves src[0, len/2) and src[len/2, len) into dst, taking one element from
// each end per step. Equal elements keep their order. The reads stay inside src whatever the
// predicate answers; if the two ends did not meet where a consistent order puts them, the
// predicate is inconsistent and this panics, with dst possibly holding some elements twice (the
// caller restores it from src).
template <class T, class Less>
void bidirectional_merge(const T* src, usize len, T* dst, Less& less) {
  const usize half = len / 2;
  const T* left = src;
  const T* right = src + half;
  T* out = dst;
  const T* left_rev = src + half - 1;
  const T* right_rev = src + len - 1;
  T* out_rev = dst + len - 1;
  for (usize i = 0; i < half; ++i) {
    bool take_left = !less(*right, *left);
    copy_bits(out, pick(take_left, left, right));
    left += take_left;
    right += !take_left;
    ++out;

    bool take_right = !less(*right_rev, *left_rev);
    copy_bits(out_rev, pick(take_right, right_rev, left_rev));
    right_rev -= take_right;
    left_rev -= !take_right;
    --out_rev;
  }
  const T* left_end = left_rev + 1;
  const T* right_end = right_rev + 1;
  if (len % 2 != 0) {
    bool left_nonempty = left < left_end;
    copy_bits(out, pick(left_nonempty, left, right));
    left += left_nonempty;
    right += !left_nonempty;
  }
  if (!(left == left_end && right == right_end)) panic_on_ord_violation();
}

// Sorts the eight elements at src stably into dst, using tmp (8 slots).
template <class T, class Less>
void sort8_stable(const T* src, T* dst, T* tmp, Less& less) {
  sort4_stable(src, tmp, less);
  sort4_stable(src + 4, tmp + 4, less);
  bidirectional_merge(tmp, 8, dst, less);
}

// Copies `len` elements from src back to dst when dropped, unless disarmed.
template <class T>
struct CopyBackOnUnwind {
  const T* src;
  T* dst;
  usize len;
  ~CopyBackOnUnwind() {
    if (src != nullptr) copy_bits_n(dst, src, len);
  }
};

// Sorts v[0, len) stably, 2 <= len <= SMALL_SORT_MAX, using scratch of len + 16 slots.
template <class T, class Less>
void small_sort_network(T* v, usize len, T* scratch, Less& less) {
  static_assert(kBitwise<T>);
  const usize half = len / 2;
  usize presorted;
  if (len >= 16) {
    sort8_stable(v, scratch, scratch + len, less);
    sort8_stable(v + half, scratch + half, scratch + len + 8, less);
    presorted = 8;
  } else if (len >= 8) {
    sort4_stable(v, scratch, less);
    sort4_stable(v + half, scratch + half, less);
    presorted = 4;
  } else {
    copy_bits(scratch, v);
    copy_bits(scratch + half, v + half);
    presorted = 1;
  }
  // Extend each half in scratch by insertion; the slice is not written yet.
  for (usize offset : {usize{0}, half}) {
    const usize want = offset == 0 ? half : len - half;
    T* dst = scratch + offset;
    for (usize i = presorted; i < want; ++i) {
      copy_bits(dst + i, v + offset + i);
      insert_tail(dst, dst + i, less);
    }
  }
  CopyBackOnUnwind<T> guard{scratch, v, len};
  bidirectional_merge(scratch, len, v, less);
  guard.src = nullptr;
}

// The small sort on a stack scratch array.
template <class T, class Less>
void small_sort_on_stack(T* v, usize len, Less& less) {
  if (len < 2) return;
  alignas(T) unsigned char buf[SMALL_SORT_SCRATCH * sizeof(T)];
  small_sort_network(v, len, reinterpret_cast<T*>(buf), less);
}

}  // namespace vela::core::slice::sort
