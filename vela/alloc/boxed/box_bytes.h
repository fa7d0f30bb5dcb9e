// BoxBytes: bytes on the heap with exactly one owner and no spare capacity (pointer and
// length, two words). For texts that are made once and then only read for the rest of their
// owner's life (thread names), where a String's capacity word would be dead weight.
//
// The null BoxBytes (default-made or moved from) is told apart from an empty one: a copy of
// no bytes has a non-null pointer and owns no block, so a null pointer can stand for "none".
#pragma once

#include "vela/alloc/alloc/handle_alloc_error.h"
#include "vela/core/str/str.h"
#include "vela/slice.h"
#include "vela/types.h"

namespace vela::alloc::boxed {

class BoxBytes {
 public:
  // No bytes, nothing allocated.
  constexpr BoxBytes() = default;
  // A copy of `bytes` in a block of exactly their length.
  static BoxBytes copy_of(Slice<u8> bytes) {
    if (bytes.len() == 0) return empty();
    auto* p = static_cast<u8*>(alloc::alloc_or_fail(layout(bytes.len())));
    __builtin_memcpy(p, bytes.data(), bytes.len());
    return BoxBytes(p, bytes.len());
  }
  // `len` bytes for the caller to fill in through data_mut.
  static BoxBytes new_uninit(usize len) {
    if (len == 0) return empty();
    return BoxBytes(static_cast<u8*>(alloc::alloc_or_fail(layout(len))), len);
  }
  // Takes back what into_raw gave out.
  static BoxBytes from_raw(u8* ptr, usize len) { return BoxBytes(ptr, len); }

  BoxBytes(BoxBytes&& o) noexcept : ptr_(o.ptr_), len_(o.len_) {
    o.ptr_ = nullptr;
    o.len_ = 0;
  }
  BoxBytes& operator=(BoxBytes&& o) noexcept {
    if (this != &o) {
      free();
      ptr_ = o.ptr_;
      len_ = o.len_;
      o.ptr_ = nullptr;
      o.len_ = 0;
    }
    return *this;
  }
  BoxBytes(const BoxBytes&) = delete;
  BoxBytes& operator=(const BoxBytes&) = delete;
  ~BoxBytes() { free(); }

  bool is_null() const { return ptr_ == nullptr; }
  bool is_empty() const { return len_ == 0; }
  usize len() const { return len_; }
  const u8* data() const { return ptr_; }
  u8* data_mut() { return ptr_; }
  Slice<u8> as_slice() const { return Slice<u8>(ptr_, len_); }
  // The bytes as text; the caller knows they are UTF-8.
  Str as_str_unchecked() const { return Str(reinterpret_cast<const char*>(ptr_), len_); }

  // Gives up ownership: the caller frees with from_raw.
  u8* into_raw() {
    u8* p = ptr_;
    ptr_ = nullptr;
    len_ = 0;
    return p;
  }

 private:
  BoxBytes(u8* p, usize len) : ptr_(p), len_(len) {}
  // No bytes, but not null; nothing to free.
  static BoxBytes empty() {
    static u8 none;
    return BoxBytes(&none, 0);
  }
  static core::alloc::Layout layout(usize len) {
    return core::alloc::Layout::from_size_align_unchecked(len, 1);
  }
  void free() {
    if (len_ != 0) alloc::dealloc(ptr_, layout(len_));
    ptr_ = nullptr;
    len_ = 0;
  }

  u8* ptr_ = nullptr;
  usize len_ = 0;
};

}  // namespace vela::alloc::boxed

namespace vela {
using alloc::boxed::BoxBytes;
}
