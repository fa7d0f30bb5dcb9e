// io::Read: the interface of every byte source, and the algorithms every source inherits.
//
// A source implements `read`; everything else has a default built on it: reading exactly N
// bytes, reading to the end (with adaptive sizing), reading vectored and into uninitialised
// memory. A source overrides a default only when it can do better (a descriptor reads into
// uninitialised memory directly; a buffered reader serves small reads from memory).
//
// Every loop here retries a read that fails with Interrupted; a single `read` call does not.
#pragma once

#include <type_traits>

#include "vela/alloc/string/string.h"
#include "vela/alloc/vec/vec.h"
#include "vela/core/io/borrowed_buf.h"
#include "vela/core/mem/move.h"
#include "vela/core/option/option.h"
#include "vela/slice.h"
#include "vela/std/io/error.h"
#include "vela/std/io/io_slice.h"
#include "vela/types.h"

namespace vela::std::io {

using core::io::BorrowedBuf;
using core::io::BorrowedCursor;

// The buffer size of buffered streams and of the copy loop.
inline constexpr usize DEFAULT_BUF_SIZE = 8192;
// The stack buffer of the probe reads of read_to_end.
inline constexpr usize PROBE_SIZE = 32;

template <class R>
class Bytes;
template <class R>
class Take;
template <class A, class B>
class Chain;

class Read {
 public:
  virtual ~Read() noexcept(false) = default;

  // Reads up to buf.len() bytes into buf and returns how many; 0 means end of input (or an
  // empty buf).
  virtual Result<usize> read(MutSlice<u8> buf) = 0;
  // Reads into several buffers in order. By default: `read` into the first non-empty one.
  virtual Result<usize> read_vectored(MutSlice<IoSliceMut> bufs);
  // Whether read_vectored is better than a series of reads.
  virtual bool is_read_vectored() const { return false; }
  // Reads into the unfilled part of a cursor, which may be uninitialised. By default the
  // never-written part is zeroed once and `read` fills it.
  virtual Result<Unit> read_buf(BorrowedCursor cursor);
  // Fills buf completely. A source that ends early gives "failed to fill whole buffer"
  // (UnexpectedEof); what was read by then is in buf.
  virtual Result<Unit> read_exact(MutSlice<u8> buf);
  virtual Result<Unit> read_buf_exact(BorrowedCursor cursor);
  // Appends everything up to the end of input and returns how many bytes were appended. Data
  // read before an error stays in buf.
  virtual Result<usize> read_to_end(::vela::alloc::vec::Vec<u8>& buf);
  // The same for text: the appended bytes must be UTF-8, otherwise the string is left as it
  // was and the result is "stream did not contain valid UTF-8" (InvalidData).
  virtual Result<usize> read_to_string(::vela::alloc::string::String& buf);

  Read& by_ref() { return *this; }
  // The bytes one at a time.
  Bytes<Read&> bytes();
  // At most `limit` bytes of this source.
  Take<Read&> take(u64 limit);
  // This source, then `next`.
  Chain<Read&, Read&> chain(Read& next);

 protected:
  Read() = default;
  Read(const Read&) = default;
  Read& operator=(const Read&) = default;
};

// The default algorithms, for sources that override a member and still want the general form.
Result<usize> default_read_vectored(Read& r, MutSlice<IoSliceMut> bufs);
Result<Unit> default_read_buf(Read& r, BorrowedCursor cursor);
Result<Unit> default_read_exact(Read& r, MutSlice<u8> buf);
Result<Unit> default_read_buf_exact(Read& r, BorrowedCursor cursor);
// Reads to the end into the spare capacity of buf. `size_hint` (the expected remaining
// length, when known) sets the largest single read to the hint plus 1024 rounded up to 8192;
// without one, reads start at 8192 bytes and grow while the source fills them. A 32-byte
// probe read keeps empty sources from allocating and vectors sized exactly from being grown
// just to see the end.
Result<usize> default_read_to_end(Read& r, ::vela::alloc::vec::Vec<u8>& buf,
                                  Option<usize> size_hint);
Result<usize> default_read_to_string(Read& r, ::vela::alloc::string::String& buf,
                                     Option<usize> size_hint);

// Runs `append(bytes)` on the string's bytes and keeps what it appended only when that is
// UTF-8; otherwise the string goes back to its old length and the result is append's error,
// or "stream did not contain valid UTF-8" when append succeeded. The string never holds
// invalid UTF-8, also when append unwinds.
template <class F>
Result<usize> append_to_string(::vela::alloc::string::String& buf, F&& append);

// Whether bytes are UTF-8 (the check of append_to_string). Lines of text are mostly short and
// ASCII: a word-wide test for any byte with its top bit set settles those inline, and only
// other text goes to the full validator.
bool is_utf8_slow(Slice<u8> bytes);
inline bool is_utf8(Slice<u8> bytes) {
  const u8* p = bytes.data();
  const usize len = bytes.len();
  u64 seen = 0;
  if (len >= 8) {
    u64 w;
    for (usize i = 0; i + 8 <= len; i += 8) {
      __builtin_memcpy(&w, p + i, sizeof w);
      seen |= w;
    }
    __builtin_memcpy(&w, p + len - 8, sizeof w);  // the tail, overlapping the last whole word
    seen |= w;
  } else {
    for (usize i = 0; i < len; ++i) seen |= p[i];
  }
  if ((seen & 0x8080808080808080ull) == 0) return true;
  return is_utf8_slow(bytes);
}

}  // namespace vela::std::io

namespace vela::std::io {

// Adapters over a source: Bytes (one byte at a time), Take (a limited prefix) and Chain (one
// source after another). `R` is either a source held by value or a reference to one
// (`Take<Read&>`, as Read::take makes).

template <class R>
class Bytes {
 public:
  explicit Bytes(R inner) : inner_(::std::forward<R>(inner)) {}

  // The next byte, an error, or nothing at the end of input. Interrupted reads are retried.
  Option<Result<u8>> next() {
    u8 byte = 0;
    for (;;) {
      Result<usize> n = inner_.read(MutSlice<u8>(&byte, 1));
      if (n.is_ok()) {
        if (*n == 0) return None;
        return Option<Result<u8>>(Result<u8>(Ok(byte)));
      }
      if (n.error().is_interrupted()) continue;
      return Option<Result<u8>>(Result<u8>(Err(::std::move(n).error())));
    }
  }

 private:
  R inner_;
};

template <class R>
class Take final : public Read {
 public:
  Take(R inner, u64 limit) : inner_(::std::forward<R>(inner)), limit_(limit) {}

  // The number of bytes that can still be read.
  u64 limit() const { return limit_; }
  void set_limit(u64 limit) { limit_ = limit; }
  ::std::remove_reference_t<R>& get_mut() { return inner_; }
  const ::std::remove_reference_t<R>& get_ref() const { return inner_; }

  Result<usize> read(MutSlice<u8> buf) override {
    if (limit_ == 0) return Ok(usize{0});
    usize max = buf.len() < limit_ ? buf.len() : static_cast<usize>(limit_);
    Result<usize> n = inner_.read(MutSlice<u8>(buf.data(), max));
    if (n.is_ok()) limit_ -= *n;
    return n;
  }

 private:
  R inner_;
  u64 limit_;
};

template <class A, class B>
class Chain final : public Read {
 public:
  Chain(A first, B second) : first_(::std::forward<A>(first)), second_(::std::forward<B>(second)) {}

  Result<usize> read(MutSlice<u8> buf) override {
    if (!done_first_) {
      Result<usize> n = first_.read(buf);
      if (n.is_err() || *n != 0 || buf.is_empty()) return n;
      done_first_ = true;
    }
    return second_.read(buf);
  }

 private:
  A first_;
  B second_;
  bool done_first_ = false;
};

template <class F>
Result<usize> append_to_string(::vela::alloc::string::String& buf, F&& append) {
  ::vela::alloc::vec::Vec<u8>& bytes = buf.as_mut_vec();
  struct Guard {
    ::vela::alloc::vec::Vec<u8>* bytes;
    usize keep;
    ~Guard() { bytes->truncate(keep); }
  } guard{&bytes, bytes.len()};
  usize old_len = guard.keep;
  Result<usize> ret = append(bytes);
  if (!is_utf8(Slice<u8>(bytes.data() + old_len, bytes.len() - old_len))) {
    if (ret.is_err()) return ret;
    return Err(Error::from_static_message(error::INVALID_UTF8));
  }
  guard.keep = bytes.len();
  return ret;
}

inline Bytes<Read&> Read::bytes() {
  return Bytes<Read&>(*this);
}
inline Take<Read&> Read::take(u64 limit) {
  return Take<Read&>(*this, limit);
}
inline Chain<Read&, Read&> Read::chain(Read& next) {
  return Chain<Read&, Read&>(*this, next);
}

}  // namespace vela::std::io
