// Borrowed views of contiguous elements: a pointer and a count, nothing owned.
#pragma once

#include <initializer_list>
#include <type_traits>

#include "vela/types.h"

namespace vela {

namespace core::slice::index {
// Panics for a range that is reversed or reaches past the end of a slice of `len` elements.
[[noreturn]] void slice_index_fail(usize start, usize end, usize len);
}  // namespace core::slice::index

template <class T>
class Slice {
 public:
  constexpr Slice() = default;
  constexpr Slice(const T* ptr, usize len) : ptr_(ptr), len_(len) {}
  template <usize N>
  constexpr Slice(const T (&array)[N]) : ptr_(array), len_(N) {}
  constexpr Slice(::std::initializer_list<T> list) : ptr_(list.begin()), len_(list.size()) {}

  constexpr const T* data() const { return ptr_; }
  constexpr usize len() const { return len_; }
  constexpr usize size() const { return len_; }
  constexpr bool is_empty() const { return len_ == 0; }
  constexpr const T* begin() const { return ptr_; }
  constexpr const T* end() const { return ptr_ + len_; }
  // Unchecked element access; `get` is the checked form.
  constexpr const T& operator[](usize i) const { return ptr_[i]; }
  constexpr const T* get(usize i) const { return i < len_ ? ptr_ + i : nullptr; }

  // Sub-slice [start, end); panics when the range is not inside the slice.
  constexpr Slice slice(usize start, usize end) const {
    if (start > end || end > len_) core::slice::index::slice_index_fail(start, end, len_);
    return Slice(ptr_ + start, end - start);
  }
  constexpr Slice slice_from(usize start) const { return slice(start, len_); }
  constexpr Slice slice_to(usize end) const { return slice(0, end); }
  // Unchecked sub-slice for callers that have already established the bounds.
  constexpr Slice unchecked_slice(usize start, usize end) const {
    return Slice(ptr_ + start, end - start);
  }

  friend constexpr bool operator==(Slice a, Slice b) {
    if (a.len_ != b.len_) return false;
    for (usize i = 0; i < a.len_; ++i)
      if (!(a.ptr_[i] == b.ptr_[i])) return false;
    return true;
  }

 private:
  const T* ptr_ = nullptr;  // null only while empty
  usize len_ = 0;
};

template <class T>
class MutSlice {
 public:
  constexpr MutSlice() = default;
  constexpr MutSlice(T* ptr, usize len) : ptr_(ptr), len_(len) {}
  template <usize N>
  constexpr MutSlice(T (&array)[N]) : ptr_(array), len_(N) {}

  constexpr T* data() const { return ptr_; }
  constexpr usize len() const { return len_; }
  constexpr usize size() const { return len_; }
  constexpr bool is_empty() const { return len_ == 0; }
  constexpr T* begin() const { return ptr_; }
  constexpr T* end() const { return ptr_ + len_; }
  constexpr T& operator[](usize i) const { return ptr_[i]; }
  constexpr T* get(usize i) const { return i < len_ ? ptr_ + i : nullptr; }
  constexpr MutSlice slice(usize start, usize end) const {
    if (start > end || end > len_) core::slice::index::slice_index_fail(start, end, len_);
    return MutSlice(ptr_ + start, end - start);
  }
  constexpr operator Slice<T>() const { return Slice<T>(ptr_, len_); }
  constexpr Slice<T> as_slice() const { return Slice<T>(ptr_, len_); }

 private:
  T* ptr_ = nullptr;  // null only while empty
  usize len_ = 0;
};

}  // namespace vela
