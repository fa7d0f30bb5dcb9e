// Streams with nothing behind them: Empty (always at the end, accepts every write), Repeat
// (one byte forever) and Sink (accepts and drops every write).
#pragma once

#include "vela/core/fmt/formatter.h"
#include "vela/std/io/buf_read.h"
#include "vela/std/io/error.h"
#include "vela/std/io/write.h"

namespace vela::std::io {

class Empty final : public BufRead, public Write {
 public:
  // A count of 0 is how a reader reports the end of input, whatever the size of the buffer.
  Result<usize> read(MutSlice<u8>) override { return Ok(usize{0}); }
  Result<Slice<u8>> fill_buf() override { return Ok(Slice<u8>()); }
  void consume(usize) override {}
  // Claiming the full length lets write_all finish after one call; a 0 for a non-empty buffer
  // would make it fail.
  Result<usize> write(Slice<u8> buf) override { return Ok(buf.len()); }
  Result<Unit> flush() override { return Ok(); }
};

class Repeat final : public Read {
 public:
  explicit Repeat(u8 byte) : byte_(byte) {}
  Result<usize> read(MutSlice<u8> buf) override {
    // memset needs a valid pointer even for zero bytes, so an empty buffer skips it.
    if (!buf.is_empty()) __builtin_memset(buf.data(), byte_, buf.len());
    // The count is 0 only for an empty buffer, so a loop that waits for the end of input does not
    // finish.
    return Ok(buf.len());
  }
  Result<Unit> read_buf(BorrowedCursor cursor) override {
    // The bytes are set before advance counts them as filled, so the cursor does not claim memory
    // that was not written.
    __builtin_memset(cursor.as_mut(), byte_, cursor.capacity());
    cursor.advance(cursor.capacity());
    return Ok();
  }

 private:
  u8 byte_;
};

class Sink final : public Write {
 public:
  // The bytes are not looked at or kept, which leaves flush nothing to do.
  Result<usize> write(Slice<u8> buf) override { return Ok(buf.len()); }
  Result<Unit> flush() override { return Ok(); }
};

inline Empty empty() {
  return Empty();
}
inline Repeat repeat(u8 byte) {
  return Repeat(byte);
}
inline Sink sink() {
  return Sink();
}

}  // namespace vela::std::io

namespace vela::core::fmt {

// Empty { .. }, Repeat { .. }, Sink { .. }
template <>
struct Debug<::vela::std::io::Empty> {
  static Result fmt(const ::vela::std::io::Empty&, Formatter& f) {
    return f.debug_struct("Empty").finish_non_exhaustive();
  }
};
template <>
struct Debug<::vela::std::io::Repeat> {
  static Result fmt(const ::vela::std::io::Repeat&, Formatter& f) {
    // The repeated byte is left out of the output; the `..` stands for it.
    return f.debug_struct("Repeat").finish_non_exhaustive();
  }
};
template <>
struct Debug<::vela::std::io::Sink> {
  static Result fmt(const ::vela::std::io::Sink&, Formatter& f) {
    return f.debug_struct("Sink").finish_non_exhaustive();
  }
};

}  // namespace vela::core::fmt
