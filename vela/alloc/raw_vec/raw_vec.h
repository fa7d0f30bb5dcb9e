// RawVec: the growable buffer under every vector and string. It owns capacity and pointer; the
// length belongs to the container. Growth doubles, starting from 8 one-byte elements, 4 elements
// up to 1024 bytes, or 1 larger element; "capacity overflow" past the limit.
#pragma once

#include <new>

#include "vela/alloc/collections/try_reserve_error.h"
#include "vela/core/mem/move.h"
#include "vela/core/mem/relocate.h"
#include "vela/core/result/result.h"
#include "vela/types.h"

namespace vela::alloc::raw_vec {

using collections::TryReserveError;
using TryReserveResult = Result<Unit, TryReserveError>;

// The type-erased core: every operation takes the element's alignment and size.
class RawVecInner {
 public:
  // An empty buffer: capacity 0 (unlimited for zero-sized elements) and a dangling pointer
  // equal to the alignment.
  static RawVecInner new_in(usize align) { return RawVecInner(0, align); }

  // A buffer of exactly `capacity` elements; size 0 allocates nothing.
  static Result<RawVecInner, TryReserveError> try_allocate_in(usize capacity, bool zeroed,
                                                              usize align, usize elem_size);
  // As try_allocate_in, ending in handle_error on failure.
  static RawVecInner with_capacity_in(usize capacity, bool zeroed, usize align, usize elem_size);

  usize capacity(usize elem_size) const { return elem_size == 0 ? ~usize{0} : cap_; }
  u8* ptr() const { return reinterpret_cast<u8*>(ptr_); }

  // Room for one more element after `cap` (the push path).
  void grow_one(usize align, usize elem_size);
  // Room for `additional` more elements after `len`; the inline part only compares.
  void reserve(usize len, usize additional, usize align, usize elem_size) {
    if (needs_to_grow(len, additional, elem_size))
      do_reserve_and_handle(len, additional, align, elem_size);
  }
  void reserve_exact(usize len, usize additional, usize align, usize elem_size);
  TryReserveResult try_reserve(usize len, usize additional, usize align, usize elem_size);
  TryReserveResult try_reserve_exact(usize len, usize additional, usize align, usize elem_size);
  // Shrinks the buffer to `cap` elements (used by shrink_to_fit).
  void shrink_to(usize cap, usize align, usize elem_size);
  // Frees the buffer unless the capacity or the element size is 0.
  void deallocate(usize align, usize elem_size);

  // Out-of-line reserve path: growth failures become a panic or the allocation-error path.
  void do_reserve_and_handle(usize len, usize additional, usize align, usize elem_size);
  TryReserveResult grow_amortized(usize len, usize additional, usize align, usize elem_size);
  TryReserveResult grow_exact(usize len, usize additional, usize align, usize elem_size);
  TryReserveResult finish_grow(usize new_cap, usize align, usize elem_size);

  // The capacities the two growth rules choose for room for `additional` more elements after
  // `len`, or capacity overflow. The reallocating paths above and the element-moving path of
  // RawVec<T> share them.
  Result<usize, TryReserveError> amortized_capacity(usize len, usize additional,
                                                    usize elem_size) const;
  static Result<usize, TryReserveError> exact_capacity(usize len, usize additional,
                                                       usize elem_size);

  bool needs_to_grow(usize len, usize additional, usize elem_size) const {
    return additional > capacity(elem_size) - len;
  }

  // Takes over a buffer allocated with the same element layout.
  static RawVecInner from_raw_parts(usize cap, void* ptr) {
    RawVecInner r(0, 0);
    r.cap_ = cap;
    r.ptr_ = ptr;
    return r;
  }

 private:
  RawVecInner(usize cap, usize dangling) : cap_(cap), ptr_(reinterpret_cast<void*>(dangling)) {}
  usize cap_;
  void* ptr_;
};

// Capacity overflow panics with "capacity overflow"; an allocator failure goes to
// handle_alloc_error with the refused layout.
[[noreturn]] void handle_error(TryReserveError error);

// The typed front: element size and alignment come from T.
//
// Elements that may not move by a byte copy (core::mem::is_trivially_relocatable) never go
// through reallocation: a new buffer is allocated by the same growth rule and each element is
// move-constructed into it and destroyed in the old one. Every growing call of a vector passes
// the length, or is made at full capacity (grow_one), so exactly the live elements move.
template <class T>
class RawVec {
 public:
  static constexpr usize kSize = sizeof(T);
  static constexpr usize kAlign = alignof(T);
  static constexpr bool kRelocatable = core::mem::is_trivially_relocatable<T>;

  RawVec() : inner_(RawVecInner::new_in(kAlign)) {}
  static RawVec with_capacity(usize cap) {
    return RawVec(RawVecInner::with_capacity_in(cap, false, kAlign, kSize));
  }
  static Result<RawVec, TryReserveError> try_with_capacity(usize cap) {
    auto r = RawVecInner::try_allocate_in(cap, false, kAlign, kSize);
    if (r.is_err()) return Err(r.error());
    return Ok(RawVec(r.value()));
  }
  static RawVec from_raw_parts(T* ptr, usize cap) {
    return RawVec(RawVecInner::from_raw_parts(cap, ptr));
  }
  RawVec(RawVec&& o) noexcept : inner_(o.inner_) { o.inner_ = RawVecInner::new_in(kAlign); }
  RawVec& operator=(RawVec&& o) noexcept {
    if (this != &o) {
      inner_.deallocate(kAlign, kSize);
      inner_ = o.inner_;
      o.inner_ = RawVecInner::new_in(kAlign);
    }
    return *this;
  }
  RawVec(const RawVec&) = delete;
  RawVec& operator=(const RawVec&) = delete;
  ~RawVec() { inner_.deallocate(kAlign, kSize); }

  T* ptr() const { return reinterpret_cast<T*>(inner_.ptr()); }
  usize capacity() const { return inner_.capacity(kSize); }
  // Room for one more element; the buffer is full (length == capacity).
  void grow_one() {
    if constexpr (kRelocatable) {
      inner_.grow_one(kAlign, kSize);
    } else {
      or_handle(move_to(inner_.amortized_capacity(capacity(), 1, kSize), capacity()));
    }
  }
  void reserve(usize len, usize additional) {
    if constexpr (kRelocatable) {
      inner_.reserve(len, additional, kAlign, kSize);
    } else if (inner_.needs_to_grow(len, additional, kSize)) {
      or_handle(move_to(inner_.amortized_capacity(len, additional, kSize), len));
    }
  }
  void reserve_exact(usize len, usize additional) {
    if constexpr (kRelocatable) {
      inner_.reserve_exact(len, additional, kAlign, kSize);
    } else {
      or_handle(try_reserve_exact(len, additional));
    }
  }
  TryReserveResult try_reserve(usize len, usize additional) {
    if constexpr (kRelocatable) {
      return inner_.try_reserve(len, additional, kAlign, kSize);
    } else {
      if (!inner_.needs_to_grow(len, additional, kSize)) return Ok();
      return move_to(inner_.amortized_capacity(len, additional, kSize), len);
    }
  }
  TryReserveResult try_reserve_exact(usize len, usize additional) {
    if constexpr (kRelocatable) {
      return inner_.try_reserve_exact(len, additional, kAlign, kSize);
    } else {
      if (!inner_.needs_to_grow(len, additional, kSize)) return Ok();
      return move_to(RawVecInner::exact_capacity(len, additional, kSize), len);
    }
  }
  // Shrinks the buffer to `cap` elements, the vector's length.
  void shrink_to(usize cap) {
    if constexpr (kRelocatable) {
      inner_.shrink_to(cap, kAlign, kSize);
    } else if (kSize != 0 && cap < capacity()) {
      or_handle(move_to(Result<usize, TryReserveError>(Ok(cap)), cap));
    }
  }
  // Gives up ownership of the buffer, leaving this empty.
  T* release() {
    T* p = ptr();
    inner_ = RawVecInner::new_in(kAlign);
    return p;
  }

 private:
  explicit RawVec(RawVecInner inner) : inner_(inner) {}

  static void or_handle(TryReserveResult r) {
    if (r.is_err()) handle_error(r.error());
  }

  // Moves the first `len` elements into a new buffer of `new_cap` elements and frees the old.
  // Nothing changes when the capacity or the allocation is refused.
  TryReserveResult move_to(Result<usize, TryReserveError> new_cap, usize len) {
    if (new_cap.is_err()) return Err(new_cap.error());
    auto fresh = RawVecInner::try_allocate_in(new_cap.value(), false, kAlign, kSize);
    if (fresh.is_err()) return Err(fresh.error());
    RawVecInner next = fresh.value();
    T* from = ptr();
    T* to = reinterpret_cast<T*>(next.ptr());
    for (usize i = 0; i < len; ++i) {
      ::new (static_cast<void*>(to + i)) T(::std::move(from[i]));
      from[i].~T();
    }
    inner_.deallocate(kAlign, kSize);
    inner_ = next;
    return Ok();
  }

  RawVecInner inner_;
};

}  // namespace vela::alloc::raw_vec
