/*
 * Picks capacities and obtains, resizes and frees memory for buffers whose element type is known
 * only by alignment and size. Growth has two stages: a rule turns length and demand into a new
 * capacity, then finish_grow turns that into bytes, calls the allocator and records the result.
 * The try_ and grow_ functions that return a result leave errors to the caller, while the others
 * end in handle_error, which does not return. A buffer must see the same align and elem_size for
 * its whole life, since its old byte size is recomputed from cap_ when it is reallocated or freed.
 */
#include "vela/alloc/raw_vec/raw_vec.h"

#include <cstring>

#include "vela/alloc/alloc/entry_points.h"
#include "vela/alloc/alloc/handle_alloc_error.h"
#include "vela/core/panicking/panic.h"

namespace vela::alloc::raw_vec {

using core::alloc::Layout;

namespace {

constexpr usize kMaxSize = static_cast<usize>(1) << 63;

// The smallest capacity a growing buffer takes: small byte buffers skip 1, 2 and 4.
constexpr usize min_non_zero_cap(usize elem_size) {
  if (elem_size == 1) return 8;
  if (elem_size <= 1024) return 4;
  return 1;
}

// Bytes for `cap` elements of `elem_size` with stride rounded up to `align`, or nothing when
// that overflows or exceeds the largest valid layout.
Option<usize> array_bytes(usize cap, usize align, usize elem_size) {
  // The mask works only for a power-of-two align: size 12 with align 8 gives 19 & ~7 = 16.
  usize stride = (elem_size + align - 1) & ~(align - 1);
  usize bytes;
  if (__builtin_mul_overflow(cap, stride, &bytes)) return None;
  // Keeps the size at or below 2^63 - align, so it also fits a signed 64-bit value.
  if (bytes > kMaxSize - align) return None;
  return bytes;
}

}  // namespace

Result<RawVecInner, TryReserveError> RawVecInner::try_allocate_in(usize capacity, bool zeroed,
                                                                  usize align, usize elem_size) {
  Option<usize> bytes = array_bytes(capacity, align, elem_size);
  if (bytes.is_none()) return Err(TryReserveError::capacity_overflow());
  // Zero capacity and zero-sized elements both end here with cap_ 0, which later tells deallocate
  // that there is nothing to free.
  if (*bytes == 0) return Ok(new_in(align));
  void* p =
      zeroed ? __velac::__vela_alloc_zeroed(*bytes, align) : __velac::__vela_alloc(*bytes, align);
  if (p == nullptr)
    return Err(TryReserveError::alloc_error(Layout::from_size_align_unchecked(*bytes, align)));
  return Ok(from_raw_parts(capacity, p));
}

RawVecInner RawVecInner::with_capacity_in(usize capacity, bool zeroed, usize align,
                                          usize elem_size) {
  auto r = try_allocate_in(capacity, zeroed, align, elem_size);
  if (r.is_err()) handle_error(r.error());
  return r.value();
}

// Passes cap_ as the length, so it is meant for a full buffer.
__attribute__((noinline)) void RawVecInner::grow_one(usize align, usize elem_size) {
  TryReserveResult r = grow_amortized(cap_, 1, align, elem_size);
  if (r.is_err()) handle_error(r.error());
}

// Grows without checking for spare room; the inline reserve has already made that comparison.
__attribute__((noinline)) void RawVecInner::do_reserve_and_handle(usize len, usize additional,
                                                                  usize align, usize elem_size) {
  TryReserveResult r = grow_amortized(len, additional, align, elem_size);
  if (r.is_err()) handle_error(r.error());
}

void RawVecInner::reserve_exact(usize len, usize additional, usize align, usize elem_size) {
  TryReserveResult r = try_reserve_exact(len, additional, align, elem_size);
  if (r.is_err()) handle_error(r.error());
}

// Needs len <= capacity, because needs_to_grow subtracts the two unsigned values and would wrap.
TryReserveResult RawVecInner::try_reserve(usize len, usize additional, usize align,
                                          usize elem_size) {
  if (needs_to_grow(len, additional, elem_size))
    return grow_amortized(len, additional, align, elem_size);
  return Ok();
}

TryReserveResult RawVecInner::try_reserve_exact(usize len, usize additional, usize align,
                                                usize elem_size) {
  if (needs_to_grow(len, additional, elem_size))
    return grow_exact(len, additional, align, elem_size);
  return Ok();
}

Result<usize, TryReserveError> RawVecInner::amortized_capacity(usize len, usize additional,
                                                               usize elem_size) const {
  // Zero-sized elements report unlimited capacity, so needing more means the count itself has
  // passed the usize range.
  if (elem_size == 0) return Err(TryReserveError::capacity_overflow());
  usize required;
  if (__builtin_add_overflow(len, additional, &required))
    return Err(TryReserveError::capacity_overflow());
  // cap <= isize::MAX, so doubling cannot overflow.
  usize new_cap = cap_ * 2 > required ? cap_ * 2 : required;
  // An empty byte buffer asked for 3 gets 8; a full one of 8 asked for 1 more gets 16, since
  // doubling beats the required 9.
  usize minimum = min_non_zero_cap(elem_size);
  if (new_cap < minimum) new_cap = minimum;
  return Ok(new_cap);
}

// Without the doubling, repeated small requests reallocate each time.
Result<usize, TryReserveError> RawVecInner::exact_capacity(usize len, usize additional,
                                                           usize elem_size) {
  if (elem_size == 0) return Err(TryReserveError::capacity_overflow());
  usize required;
  if (__builtin_add_overflow(len, additional, &required))
    return Err(TryReserveError::capacity_overflow());
  return Ok(required);
}

TryReserveResult RawVecInner::grow_amortized(usize len, usize additional, usize align,
                                             usize elem_size) {
  auto new_cap = amortized_capacity(len, additional, elem_size);
  if (new_cap.is_err()) return Err(new_cap.error());
  return finish_grow(new_cap.value(), align, elem_size);
}

TryReserveResult RawVecInner::grow_exact(usize len, usize additional, usize align,
                                         usize elem_size) {
  auto new_cap = exact_capacity(len, additional, elem_size);
  if (new_cap.is_err()) return Err(new_cap.error());
  return finish_grow(new_cap.value(), align, elem_size);
}

TryReserveResult RawVecInner::finish_grow(usize new_cap, usize align, usize elem_size) {
  Option<usize> bytes = array_bytes(new_cap, align, elem_size);
  if (bytes.is_none()) return Err(TryReserveError::capacity_overflow());
  void* p;
  if (cap_ != 0 && elem_size != 0) {
    // Uses the old capacity for the old size, so cap_ must not be updated before this call.
    p = __velac::__vela_realloc(ptr_, cap_ * elem_size, align, *bytes);
  } else if (*bytes == 0) {
    // Non-null, so the check below does not take it for a failed allocation.
    p = reinterpret_cast<void*>(align);
  } else {
    __velac::__vela_no_alloc_shim_is_unstable_v2();
    p = __velac::__vela_alloc(*bytes, align);
  }
  if (p == nullptr)
    return Err(TryReserveError::alloc_error(Layout::from_size_align_unchecked(*bytes, align)));
  // Both fields change only after success; on an error they still describe the old buffer.
  ptr_ = p;
  cap_ = new_cap;
  return Ok();
}

// Runs no destructors, so cap must not be less than the number of live elements.
void RawVecInner::shrink_to(usize cap, usize align, usize elem_size) {
  if (elem_size == 0 || cap >= cap_) return;
  // Frees instead of reallocating to zero bytes, and returns to the dangling empty state.
  if (cap == 0) {
    deallocate(align, elem_size);
    *this = new_in(align);
    return;
  }
  usize new_bytes = cap * elem_size;
  void* p = __velac::__vela_realloc(ptr_, cap_ * elem_size, align, new_bytes);
  if (p == nullptr) alloc::handle_alloc_error(Layout::from_size_align_unchecked(new_bytes, align));
  ptr_ = p;
  cap_ = cap;
}

// Leaves ptr_ and cap_ as they were, so the caller must replace or abandon the object; a second
// call would free the same block again.
void RawVecInner::deallocate(usize align, usize elem_size) {
  if (cap_ == 0 || elem_size == 0) return;
  __velac::__vela_dealloc(ptr_, cap_ * elem_size, align);
}

void handle_error(TryReserveError error) {
  if (error.is_capacity_overflow()) core::panicking::panic("capacity overflow");
  alloc::handle_alloc_error(error.layout());
}

}  // namespace vela::alloc::raw_vec
