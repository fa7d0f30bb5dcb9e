// DisplayBuffer<N>: a fixed-capacity text buffer on the stack, into which an address renders
// its text form before that text is written out or padded as one string.
//
// The address types size it for their longest text (15 bytes for an IPv4 address, 39 for an
// IPv6 address, 21 and 58 for the socket addresses), so rendering needs no heap and never
// runs out of room. As a sink, writing text that does not fit fails and leaves the buffer as
// it was.
#pragma once

#include "vela/core/fmt/error.h"
#include "vela/core/fmt/write.h"
#include "vela/core/str/str.h"
#include "vela/types.h"

namespace vela::core::net::display_buffer {

template <usize N>
class DisplayBuffer final : public fmt::Write {
 public:
  DisplayBuffer() = default;

  constexpr usize len() const { return len_; }
  constexpr usize capacity() const { return N; }
  Str as_str() const { return Str(buf_, len_); }

  fmt::Result write_str(Str s) override {
    if (s.len() > N - len_) return fmt::err();
    if (s.len() != 0) __builtin_memcpy(buf_ + len_, s.data(), s.len());
    len_ += s.len();
    return fmt::ok();
  }

  // Room for `n` more bytes: where to write them, or null when they do not fit. The writer
  // then hands the end of what it wrote to `commit`.
  char* reserve(usize n) { return n <= N - len_ ? buf_ + len_ : nullptr; }
  void commit(const char* end) { len_ = static_cast<usize>(end - buf_); }

 private:
  char buf_[N];
  usize len_ = 0;
};

}  // namespace vela::core::net::display_buffer

namespace vela::core::net {
using display_buffer::DisplayBuffer;
}  // namespace vela::core::net
