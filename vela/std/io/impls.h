// Byte streams over memory: reading from a byte slice and appending to a byte vector.
#pragma once

#include "vela/alloc/vec/vec.h"
#include "vela/slice.h"
#include "vela/std/io/buf_read.h"
#include "vela/std/io/error.h"
#include "vela/std/io/read.h"
#include "vela/std/io/write.h"

namespace vela::std::io {

// Reads from the front of a byte slice, which shrinks as it is read; its end is the end of
// input. It is its own buffer, so it is also a BufRead.
class SliceReader final : public BufRead {
 public:
  explicit SliceReader(Slice<u8> bytes) : rest_(bytes) {}

  // What is left to read.
  Slice<u8> remaining() const { return rest_; }

  Result<usize> read(MutSlice<u8> buf) override {
    usize n = buf.len() < rest_.len() ? buf.len() : rest_.len();
    take_into(buf.data(), n);
    return Ok(n);
  }
  Result<Unit> read_buf(BorrowedCursor cursor) override {
    usize n = cursor.capacity() < rest_.len() ? cursor.capacity() : rest_.len();
    cursor.append(Slice<u8>(rest_.data(), n));
    rest_ = Slice<u8>(rest_.data() + n, rest_.len() - n);
    return Ok();
  }
  Result<Unit> read_exact(MutSlice<u8> buf) override {
    if (buf.len() > rest_.len()) {
      // The source is used up, as a series of reads would leave it.
      take_into(buf.data(), rest_.len());
      return Err(Error::from_static_message(error::FAILED_TO_FILL_WHOLE_BUFFER));
    }
    take_into(buf.data(), buf.len());
    return Ok();
  }
  Result<usize> read_to_end(::vela::alloc::vec::Vec<u8>& buf) override {
    usize n = rest_.len();
    if (buf.try_reserve(n).is_err()) return Err(Error::from(ErrorKind::OutOfMemory));
    buf.extend_from_slice(rest_);
    rest_ = Slice<u8>(rest_.data() + n, 0);
    return Ok(n);
  }
  Result<Slice<u8>> fill_buf() override { return Ok(rest_); }
  void consume(usize amount) override {
    usize n = amount < rest_.len() ? amount : rest_.len();
    rest_ = Slice<u8>(rest_.data() + n, rest_.len() - n);
  }

 private:
  void take_into(u8* out, usize n) {
    if (n != 0) __builtin_memcpy(out, rest_.data(), n);
    rest_ = Slice<u8>(rest_.data() + n, rest_.len() - n);
  }
  Slice<u8> rest_;
};

// Appends everything written to a byte vector. Writing never fails (running out of memory
// goes to the allocation-error path); a vectored write reserves the total first.
class VecWriter final : public Write {
 public:
  explicit VecWriter(::vela::alloc::vec::Vec<u8>& vec) : vec_(&vec) {}

  ::vela::alloc::vec::Vec<u8>& vec() const { return *vec_; }

  Result<usize> write(Slice<u8> buf) override {
    vec_->extend_from_slice(buf);
    return Ok(buf.len());
  }
  Result<usize> write_vectored(Slice<IoSlice> bufs) override {
    usize total = total_len(bufs);
    vec_->reserve(total);
    for (const IoSlice& b : bufs) vec_->extend_from_slice(b.as_slice());
    return Ok(total);
  }
  bool is_write_vectored() const override { return true; }
  Result<Unit> write_all(Slice<u8> buf) override {
    vec_->extend_from_slice(buf);
    return Ok();
  }
  Result<Unit> flush() override { return Ok(); }

  // io::copy into a vector: the reader appends straight into it.
  template <class R>
  Result<u64> copy_from(R& reader) {
    Result<usize> n = reader.read_to_end(*vec_);
    VELA_IO_TRY(n);
    return Ok(static_cast<u64>(*n));
  }

 private:
  ::vela::alloc::vec::Vec<u8>* vec_;
};

}  // namespace vela::std::io
