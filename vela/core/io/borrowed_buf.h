// BorrowedBuf and BorrowedCursor: a byte region that readers may fill without it having been
// initialised first.
//
// A BorrowedBuf tracks three counts over a borrowed region of `capacity` bytes:
//
//   [0, filled)       bytes a reader has written and the owner may read
//   [filled, init)    bytes that hold some value (written earlier) but are not data now
//   [init, capacity)  bytes never written, whose contents must not be read
//
// with filled <= init <= capacity. A BorrowedCursor is the writable view of the unfilled part;
// a reader writes into it and advances it, which raises `filled` (and `init` with it). Knowing
// `init` lets a caller that reuses a buffer (read_to_end, BufReader) zero each byte at most
// once over its life.
#pragma once

#include "vela/core/panicking/assert.h"
#include "vela/core/panicking/panic.h"
#include "vela/slice.h"
#include "vela/types.h"

namespace vela::core::io::borrowed_buf {

class BorrowedCursor;

class BorrowedBuf {
 public:
  // A region whose bytes are all initialised.
  explicit BorrowedBuf(MutSlice<u8> initialized)
      : buf_(initialized.data()),
        capacity_(initialized.len()),
        filled_(0),
        init_(initialized.len()) {}
  // A region of which only the first `init` bytes are initialised.
  static BorrowedBuf uninit(u8* data, usize capacity, usize init = 0) {
    BorrowedBuf b(data, capacity);
    b.init_ = init;
    return b;
  }

  usize capacity() const { return capacity_; }
  // The number of filled bytes.
  usize len() const { return filled_; }
  usize init_len() const { return init_; }
  Slice<u8> filled() const { return Slice<u8>(buf_, filled_); }
  MutSlice<u8> filled_mut() { return MutSlice<u8>(buf_, filled_); }
  // Forgets the filled bytes; they stay initialised.
  void clear() { filled_ = 0; }
  // Records that the first `n` bytes are initialised (they must be). Never lowers the count.
  void set_init(usize n) {
    if (n > init_) init_ = n;
  }
  inline BorrowedCursor unfilled();

 private:
  friend class BorrowedCursor;
  BorrowedBuf(u8* data, usize capacity) : buf_(data), capacity_(capacity), filled_(0), init_(0) {}

  u8* buf_;
  usize capacity_;
  usize filled_;
  usize init_;
};

class BorrowedCursor {
 public:
  explicit BorrowedCursor(BorrowedBuf& buf) : buf_(&buf), start_(buf.filled_) {}

  // Bytes that can still be written.
  usize capacity() const { return buf_->capacity_ - buf_->filled_; }
  // Bytes written through this cursor (since it was made).
  usize written() const { return buf_->filled_ - start_; }
  // The start of the unfilled part; a reader writes at most capacity() bytes here.
  u8* as_mut() const { return buf_->buf_ + buf_->filled_; }
  // The initialised part of the unfilled region.
  MutSlice<u8> init_mut() const { return MutSlice<u8>(as_mut(), buf_->init_ - buf_->filled_); }
  // Zeroes the never-written part, so the whole unfilled region can be handed out as a
  // slice, and returns it.
  MutSlice<u8> ensure_init() {
    if (buf_->init_ < buf_->capacity_) {
      __builtin_memset(buf_->buf_ + buf_->init_, 0, buf_->capacity_ - buf_->init_);
      buf_->init_ = buf_->capacity_;
    }
    return MutSlice<u8>(as_mut(), capacity());
  }
  // Records that the next `n` bytes were written (they become filled and initialised).
  void advance(usize n) {
    VELA_ASSERT(n <= capacity());
    buf_->filled_ += n;
    if (buf_->filled_ > buf_->init_) buf_->init_ = buf_->filled_;
  }
  // Records that the first `n` unfilled bytes are initialised, without filling them.
  void set_init(usize n) { buf_->set_init(buf_->filled_ + n); }
  // Copies `data` in; it must fit.
  void append(Slice<u8> data) {
    VELA_ASSERT(data.len() <= capacity());
    if (data.len() != 0) __builtin_memcpy(as_mut(), data.data(), data.len());
    advance(data.len());
  }
  // A cursor over the same buffer whose `written` starts from now.
  BorrowedCursor reborrow() const { return BorrowedCursor(*buf_); }

 private:
  BorrowedBuf* buf_;
  usize start_;
};

inline BorrowedCursor BorrowedBuf::unfilled() {
  return BorrowedCursor(*this);
}

}  // namespace vela::core::io::borrowed_buf

namespace vela::core::io {
using borrowed_buf::BorrowedBuf;
using borrowed_buf::BorrowedCursor;
}  // namespace vela::core::io
