// Buffer: the read buffer of BufReader.
//
// A fixed region allocated once, with three indices: `pos` (the first unread byte), `filled`
// (the end of the data read from the source) and `initialized` (how far the region has ever
// been written, so later fills need not zero it). pos <= filled <= initialized <= capacity;
// the unread data is [pos, filled).
#pragma once

#include "vela/alloc/vec/vec.h"
#include "vela/core/io/borrowed_buf.h"
#include "vela/slice.h"
#include "vela/std/io/error.h"
#include "vela/types.h"

namespace vela::std::io::buffered::bufreader::buffer {

class Buffer {
 public:
  // One allocation of `capacity` bytes, left uninitialised (none for 0).
  static Buffer with_capacity(usize capacity) {
    return Buffer(::vela::alloc::vec::Vec<u8>::with_capacity(capacity));
  }

  usize capacity() const { return storage_.capacity(); }
  usize pos() const { return pos_; }
  usize filled() const { return filled_; }
  usize initialized() const { return initialized_; }
  // The unread bytes.
  Slice<u8> buffer() const { return Slice<u8>(data() + pos_, filled_ - pos_); }
  bool is_empty() const { return pos_ >= filled_; }

  void discard_buffer() {
    pos_ = 0;
    filled_ = 0;
  }
  void consume(usize amount) {
    usize to = pos_ + amount;
    pos_ = to < filled_ ? to : filled_;
  }
  // Copies the next `n` buffered bytes (which must be there) into `out` and consumes them.
  void take_into(u8* out, usize n) {
    if (n != 0) __builtin_memcpy(out, data() + pos_, n);
    pos_ += n;
  }
  // Moves the unread bytes to the front: filled -= pos, pos = 0.
  void backshift() {
    usize unread = filled_ - pos_;
    if (pos_ != 0 && unread != 0) __builtin_memmove(data(), data() + pos_, unread);
    filled_ = unread;
    pos_ = 0;
  }

  // The unread bytes, reading from `reader` into the whole region only when none are left.
  // The read is one call (no retry); after it pos = 0 and filled = the bytes it delivered, so
  // after an error the buffer holds whatever the reader put there before failing (normally
  // nothing) and the error is returned.
  template <class R>
  Result<Slice<u8>> fill_buf(R& reader) {
    if (pos_ >= filled_) {
      core::io::BorrowedBuf region =
          core::io::BorrowedBuf::uninit(data(), capacity(), initialized_);
      Result<Unit> r = reader.read_buf(region.unfilled());
      pos_ = 0;
      filled_ = region.len();
      if (region.init_len() > initialized_) initialized_ = region.init_len();
      if (r.is_err()) return Err(::std::move(r).error());
    }
    return Ok(buffer());
  }

 private:
  explicit Buffer(::vela::alloc::vec::Vec<u8>&& storage) : storage_(::std::move(storage)) {}
  u8* data() const { return const_cast<u8*>(storage_.data()); }

  ::vela::alloc::vec::Vec<u8> storage_;  // length stays 0: the region is its spare capacity
  usize pos_ = 0;
  usize filled_ = 0;
  usize initialized_ = 0;
};

}  // namespace vela::std::io::buffered::bufreader::buffer
