// Vec<T>: a growable array on the heap. Growth follows RawVec's rule only.
#pragma once

#include <initializer_list>
#include <new>
#include <type_traits>

#include "vela/alloc/raw_vec/raw_vec.h"
#include "vela/alloc/slice/stable_sort.h"
#include "vela/core/hash/hash.h"
#include "vela/core/mem/move.h"
#include "vela/core/option/option.h"
#include "vela/core/panicking/panic.h"
#include "vela/core/slice/search.h"
#include "vela/core/slice/sort/select.h"
#include "vela/core/slice/sort/unstable.h"
#include "vela/slice.h"
#include "vela/types.h"

namespace vela::alloc::vec {

template <class T>
class Vec {
  static constexpr bool kTrivial = ::std::is_trivially_copyable_v<T>;

 public:
  // Capacity, pointer and length: nothing points into the Vec itself.
  using vela_trivially_relocatable = void;
  using value_type = T;

  Vec() = default;
  static Vec with_capacity(usize cap) { return Vec(raw_vec::RawVec<T>::with_capacity(cap)); }
  static Result<Vec, TryReserveError> try_with_capacity(usize cap) {
    auto r = raw_vec::RawVec<T>::try_with_capacity(cap);
    if (r.is_err()) return Err(r.error());
    return Ok(Vec(::std::move(r.value())));
  }
  static Vec from_slice(Slice<T> s) requires ::std::is_copy_constructible_v<T> {
    Vec v;
    v.extend_from_slice(s);
    return v;
  }
  Vec(::std::initializer_list<T> init) requires ::std::is_copy_constructible_v<T> {
    extend_from_slice(Slice<T>(init.begin(), init.size()));
  }
  // Takes over a buffer of `cap` elements whose first `len` are initialized.
  static Vec from_raw_parts(T* ptr, usize len, usize cap) {
    Vec v(raw_vec::RawVec<T>::from_raw_parts(ptr, cap));
    v.len_ = len;
    return v;
  }

  Vec(Vec&& o) noexcept : buf_(::std::move(o.buf_)), len_(o.len_) { o.len_ = 0; }
  Vec& operator=(Vec&& o) noexcept(::std::is_nothrow_destructible_v<T>) {
    if (this != &o) {
      clear();
      buf_ = ::std::move(o.buf_);
      len_ = o.len_;
      o.len_ = 0;
    }
    return *this;
  }
  Vec(const Vec&) = delete;
  Vec& operator=(const Vec&) = delete;
  ~Vec() noexcept(::std::is_nothrow_destructible_v<T>) { clear(); }

  // An explicit copy, since copying allocates.
  Vec clone() const requires ::std::is_copy_constructible_v<T> {
    Vec v = with_capacity(len_);
    v.extend_from_slice(as_slice());
    return v;
  }

  usize len() const { return len_; }
  usize size() const { return len_; }
  bool is_empty() const { return len_ == 0; }
  usize capacity() const { return buf_.capacity(); }
  T* data() { return buf_.ptr(); }
  const T* data() const { return buf_.ptr(); }
  T* begin() { return data(); }
  T* end() { return data() + len_; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + len_; }
  Slice<T> as_slice() const { return Slice<T>(data(), len_); }
  MutSlice<T> as_mut_slice() { return MutSlice<T>(data(), len_); }
  operator Slice<T>() const { return as_slice(); }

  // An index that remembers where it was written, so an out-of-range access reports the
  // caller's location rather than this header's.
  struct Index {
    usize i;
    core::panic::location::Location loc;
    Index(usize index,
          const core::panic::location::Location& l = core::panic::location::Location::caller())
        : i(index), loc(l) {}
  };
  // Checked element access: out of range panics with the bounds-check message.
  T& operator[](Index at) {
    if (at.i >= len_) core::panicking::panic_bounds_check(at.i, len_, at.loc);
    return data()[at.i];
  }
  const T& operator[](Index at) const {
    if (at.i >= len_) core::panicking::panic_bounds_check(at.i, len_, at.loc);
    return data()[at.i];
  }
  T* get(usize i) { return i < len_ ? data() + i : nullptr; }
  const T* get(usize i) const { return i < len_ ? data() + i : nullptr; }
  T& last() { return data()[len_ - 1]; }

  void push(T value) {
    if (len_ == buf_.capacity()) buf_.grow_one();
    ::new (data() + len_) T(::std::move(value));
    ++len_;
  }
  template <class... A>
  T& emplace(A&&... args) {
    if (len_ == buf_.capacity()) buf_.grow_one();
    T* slot = ::new (data() + len_) T(::std::forward<A>(args)...);
    ++len_;
    return *slot;
  }
  Option<T> pop() {
    if (len_ == 0) return None;
    --len_;
    T* p = data() + len_;
    Option<T> out(::std::move(*p));
    p->~T();
    return out;
  }
  // Inserts at `index`, shifting the tail; panics when index > len.
  void insert(usize index, T value) {
    if (index > len_) insert_fail(index, len_);
    if (len_ == buf_.capacity()) buf_.grow_one();
    T* p = data();
    if constexpr (kTrivial) {
      __builtin_memmove(static_cast<void*>(p + index + 1), p + index, (len_ - index) * sizeof(T));
      ::new (p + index) T(::std::move(value));
    } else {
      if (index == len_) {
        ::new (p + len_) T(::std::move(value));
      } else {
        ::new (p + len_) T(::std::move(p[len_ - 1]));
        for (usize i = len_ - 1; i > index; --i) p[i] = ::std::move(p[i - 1]);
        p[index] = ::std::move(value);
      }
    }
    ++len_;
  }
  // Removes and returns the element at `index`; panics when out of range.
  T remove(usize index) {
    if (index >= len_) remove_fail(index, len_);
    T* p = data();
    T out(::std::move(p[index]));
    for (usize i = index; i + 1 < len_; ++i) p[i] = ::std::move(p[i + 1]);
    p[len_ - 1].~T();
    --len_;
    return out;
  }
  T swap_remove(usize index) {
    if (index >= len_) remove_fail(index, len_);
    T* p = data();
    T out(::std::move(p[index]));
    if (index != len_ - 1) p[index] = ::std::move(p[len_ - 1]);
    p[len_ - 1].~T();
    --len_;
    return out;
  }

  void reserve(usize additional) { buf_.reserve(len_, additional); }
  void reserve_exact(usize additional) { buf_.reserve_exact(len_, additional); }
  Result<Unit, TryReserveError> try_reserve(usize additional) {
    return buf_.try_reserve(len_, additional);
  }
  Result<Unit, TryReserveError> try_reserve_exact(usize additional) {
    return buf_.try_reserve_exact(len_, additional);
  }
  void shrink_to_fit() { buf_.shrink_to(len_); }

  void extend_from_slice(Slice<T> s) requires ::std::is_copy_constructible_v<T> {
    reserve(s.len());
    T* p = data() + len_;
    if constexpr (kTrivial) {
      if (s.len() != 0) __builtin_memcpy(static_cast<void*>(p), s.data(), s.len() * sizeof(T));
      len_ += s.len();
    } else {
      for (const T& x : s) {
        ::new (p++) T(x);
        ++len_;
      }
    }
  }
  // Appends `count` copies of `value`, or drops the tail, until the length is `new_len`.
  void resize(usize new_len, const T& value) requires ::std::is_copy_constructible_v<T> {
    if (new_len <= len_) {
      truncate(new_len);
      return;
    }
    reserve(new_len - len_);
    while (len_ < new_len) {
      ::new (data() + len_) T(value);
      ++len_;
    }
  }
  void truncate(usize new_len) {
    while (len_ > new_len) {
      --len_;
      data()[len_].~T();
    }
  }
  void clear() { truncate(0); }
  // Sets the length; the caller has initialized (or will drop nothing beyond) that many elements.
  void set_len(usize len) { len_ = len; }
  // Gives up the buffer: the caller owns data(), len() and capacity() afterwards.
  T* leak() {
    len_ = 0;
    return buf_.release();
  }

  // Sorting and searching, as the slice functions of the same names do it
  // (vela/alloc/slice/stable_sort.h, vela/core/slice/sort/, vela/core/slice/search.h).
  void sort() { ::vela::alloc::slice::sort(as_mut_slice()); }
  template <class F>
  void sort_by(F&& cmp) {
    ::vela::alloc::slice::sort_by(as_mut_slice(), ::std::forward<F>(cmp));
  }
  template <class F>
  void sort_by_key(F&& key) {
    ::vela::alloc::slice::sort_by_key(as_mut_slice(), ::std::forward<F>(key));
  }
  void sort_unstable() { core::slice::sort_unstable(as_mut_slice()); }
  template <class F>
  void sort_unstable_by(F&& cmp) {
    core::slice::sort_unstable_by(as_mut_slice(), ::std::forward<F>(cmp));
  }
  template <class F>
  void sort_unstable_by_key(F&& key) {
    core::slice::sort_unstable_by_key(as_mut_slice(), ::std::forward<F>(key));
  }
  core::slice::Selected<T> select_nth_unstable(
      usize index,
      const core::panic::location::Location& loc = core::panic::location::Location::caller()) {
    return core::slice::select_nth_unstable(as_mut_slice(), index, loc);
  }
  bool is_sorted() const { return core::slice::is_sorted(as_slice()); }
  [[nodiscard]] Result<usize, usize> binary_search(const T& target) const {
    return core::slice::binary_search(as_slice(), target);
  }
  template <class F>
  [[nodiscard]] Result<usize, usize> binary_search_by(F&& probe) const {
    return core::slice::binary_search_by(as_slice(), ::std::forward<F>(probe));
  }
  template <class F>
  [[nodiscard]] usize partition_point(F&& pred) const {
    return core::slice::partition_point(as_slice(), ::std::forward<F>(pred));
  }

  // Keeps only the elements for which pred(element) is true, in their order. A panic in pred
  // keeps the element it was asked about and everything after it.
  template <class F>
  void retain(F&& pred) {
    Compact guard{this, 0, 0, len_};
    T* p = data();
    for (; guard.read < guard.len; ++guard.read) {
      if (!pred(p[guard.read])) continue;
      if (guard.read != guard.write) p[guard.write] = ::std::move(p[guard.read]);
      ++guard.write;
    }
  }
  // Removes each element for which same(kept, element) is true, where kept is the last element
  // kept before it: of each run of consecutive equal elements only the first stays.
  template <class F>
  void dedup_by(F&& same) {
    if (len_ < 2) return;
    Compact guard{this, 1, 1, len_};
    T* p = data();
    for (; guard.read < guard.len; ++guard.read) {
      if (same(static_cast<const T&>(p[guard.write - 1]), static_cast<const T&>(p[guard.read])))
        continue;
      if (guard.read != guard.write) p[guard.write] = ::std::move(p[guard.read]);
      ++guard.write;
    }
  }
  void dedup() {
    dedup_by([](const T& a, const T& b) { return a == b; });
  }
  template <class F>
  void dedup_by_key(F&& key) {
    dedup_by([&key](const T& a, const T& b) { return key(a) == key(b); });
  }

  friend bool operator==(const Vec& a, const Vec& b) { return a.as_slice() == b.as_slice(); }

 private:
  explicit Vec(raw_vec::RawVec<T>&& buf) : buf_(::std::move(buf)) {}

  // A pass that keeps some elements: [0, write) are kept, [write, read) are to go, [read, len)
  // are not examined yet. However the pass ends, the unexamined elements close up behind the
  // kept ones and the rest are dropped.
  struct Compact {
    Vec* v;
    usize read;
    usize write;
    usize len;
    Compact(Vec* vec, usize r, usize w, usize n) : v(vec), read(r), write(w), len(n) {}
    Compact(const Compact&) = delete;
    ~Compact() noexcept(::std::is_nothrow_destructible_v<T>) {
      T* p = v->data();
      if (read != write)
        for (usize i = read; i < len; ++i) p[write + (i - read)] = ::std::move(p[i]);
      v->truncate(write + (len - read));
    }
  };
  [[noreturn]] static void insert_fail(usize index, usize len);
  [[noreturn]] static void remove_fail(usize index, usize len);

  raw_vec::RawVec<T> buf_;
  usize len_ = 0;
};

// "insertion index (is {index}) should be <= len (is {len})" and the removal counterpart.
[[noreturn]] void insert_assert_failed(usize index, usize len);
[[noreturn]] void remove_assert_failed(usize index, usize len);

template <class T>
void Vec<T>::insert_fail(usize index, usize len) {
  insert_assert_failed(index, len);
}
template <class T>
void Vec<T>::remove_fail(usize index, usize len) {
  remove_assert_failed(index, len);
}

}  // namespace vela::alloc::vec

namespace vela {
using alloc::vec::Vec;
}

namespace vela::core::hash {
// As the slice of its elements, by which a vector key is also found.
template <class T>
requires Hashable<T>
struct Hash<::vela::alloc::vec::Vec<T>> {
  template <class H>
  static void hash(const ::vela::alloc::vec::Vec<T>& v, H& h) {
    Hash<Slice<T>>::hash(v.as_slice(), h);
  }
};
template <class T>
struct Borrow<::vela::alloc::vec::Vec<T>, Slice<T>> {
  static Slice<T> borrow(const ::vela::alloc::vec::Vec<T>& v) { return v.as_slice(); }
};
}  // namespace vela::core::hash
