// IoSlice and IoSliceMut: buffers for vectored reads and writes.
//
// Each is a pointer and a length laid out exactly as the C library's iovec record, so a list of
// them goes to readv/writev unchanged. The advance operations move a list past the bytes a
// partial vectored call consumed.
#pragma once

#include "vela/core/panicking/panic.h"
#include "vela/slice.h"
#include "vela/types.h"

namespace vela::std::io {

class IoSlice {
 public:
  IoSlice() = default;
  explicit IoSlice(Slice<u8> data) : base_(data.data()), len_(data.len()) {}
  IoSlice(const void* data, usize len) : base_(data), len_(len) {}

  const u8* data() const { return static_cast<const u8*>(base_); }
  usize len() const { return len_; }
  bool is_empty() const { return len_ == 0; }
  Slice<u8> as_slice() const { return Slice<u8>(data(), len_); }

  // Drops the first `n` bytes; panics with "advancing IoSlice beyond its length" past the end.
  void advance(usize n) {
    if (n > len_) core::panicking::panic("advancing IoSlice beyond its length");
    base_ = data() + n;
    len_ -= n;
  }

 private:
  const void* base_ = nullptr;
  usize len_ = 0;
};

class IoSliceMut {
 public:
  IoSliceMut() = default;
  explicit IoSliceMut(MutSlice<u8> data) : base_(data.data()), len_(data.len()) {}
  IoSliceMut(void* data, usize len) : base_(data), len_(len) {}

  u8* data() const { return static_cast<u8*>(base_); }
  usize len() const { return len_; }
  bool is_empty() const { return len_ == 0; }
  MutSlice<u8> as_mut_slice() const { return MutSlice<u8>(data(), len_); }

  void advance(usize n) {
    if (n > len_) core::panicking::panic("advancing IoSlice beyond its length");
    base_ = data() + n;
    len_ -= n;
  }

 private:
  void* base_ = nullptr;
  usize len_ = 0;
};

static_assert(sizeof(IoSlice) == 2 * sizeof(void*) && sizeof(IoSliceMut) == 2 * sizeof(void*));

// Moves the list `bufs` past `n` bytes: whole slices covered by n are dropped from the front,
// and the first remaining one is shortened by what is left of n. Panics with "advancing io
// slices beyond their length" when n is more than the list holds.
template <class S>
void advance_slices(MutSlice<S>& bufs, usize n) {
  usize remove = 0;
  usize left = n;
  while (remove < bufs.len() && bufs[remove].len() <= left) {
    left -= bufs[remove].len();
    ++remove;
  }
  bufs = MutSlice<S>(bufs.data() + remove, bufs.len() - remove);
  if (bufs.is_empty()) {
    if (left != 0) core::panicking::panic("advancing io slices beyond their length");
  } else {
    bufs[0].advance(left);
  }
}

// The sum of the lengths, saturating at the largest size.
template <class S>
usize total_len(Slice<S> bufs) {
  usize total = 0;
  for (const S& b : bufs)
    if (__builtin_add_overflow(total, b.len(), &total)) return ~usize{0};
  return total;
}

}  // namespace vela::std::io
