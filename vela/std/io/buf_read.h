// io::BufRead: a source with an internal buffer that can be inspected before it is consumed,
// and the line and delimiter reading built on it.
//
// `fill_buf` returns the buffered bytes, reading from the underlying source only when none are
// left; `consume` marks a prefix of them as used. read_until and read_line loop over these two:
// an Interrupted fill is retried, any other error ends the loop with the bytes appended so far
// left in place.
#pragma once

#include "vela/alloc/string/string.h"
#include "vela/alloc/vec/vec.h"
#include "vela/core/mem/move.h"
#include "vela/core/option/option.h"
#include "vela/std/io/error.h"
#include "vela/std/io/read.h"

namespace vela::std::io {

template <class B>
class Lines;
template <class B>
class Split;

class BufRead : public Read {
 public:
  // The buffered bytes, reading more only when none are left; empty at end of input.
  virtual Result<Slice<u8>> fill_buf() = 0;
  // Marks the first `amount` buffered bytes as read.
  virtual void consume(usize amount) = 0;

  // Whether anything is left to read.
  virtual Result<bool> has_data_left();
  // Appends bytes up to and including `delim` (or to the end of input) and returns their
  // number.
  virtual Result<usize> read_until(u8 delim, ::vela::alloc::vec::Vec<u8>& buf);
  // Reads past the next `delim` without keeping the bytes; returns how many were skipped.
  virtual Result<usize> skip_until(u8 delim);
  // read_until a newline into a string: the appended bytes must be UTF-8, otherwise the
  // string stays as it was and the result is InvalidData (or the read's own error).
  virtual Result<usize> read_line(::vela::alloc::string::String& buf);

  // The lines without their "\n" or "\r\n".
  Lines<BufRead&> lines();
  // The pieces between `delim` bytes, without the delimiter.
  Split<BufRead&> split(u8 delim);

 protected:
  BufRead() = default;
  BufRead(const BufRead&) = default;
  BufRead& operator=(const BufRead&) = default;
};

// The loop of read_until and skip_until over any buffered source `r` (BufRead or a concrete
// type with the same fill_buf and consume), so that concrete readers run it without virtual
// calls: the bytes up to and including `delim` are consumed and, when `keep` is given,
// appended to it. The delimiter search is the C library's memchr, whose vector loop also wins
// on short lines.
template <class B>
Result<usize> consume_until_from(B& r, u8 delim, ::vela::alloc::vec::Vec<u8>* keep) {
  usize read = 0;
  for (;;) {
    bool done;
    usize used;
    {
      Result<Slice<u8>> available = r.fill_buf();
      if (available.is_err()) {
        if (available.error().is_interrupted()) continue;
        return Err(::std::move(available).error());
      }
      Slice<u8> bytes = *available;
      const void* at =
          bytes.is_empty() ? nullptr : __builtin_memchr(bytes.data(), delim, bytes.len());
      done = at != nullptr || bytes.is_empty();
      used = at != nullptr ? static_cast<usize>(static_cast<const u8*>(at) - bytes.data()) + 1
                           : bytes.len();
      if (keep != nullptr) keep->extend_from_slice(Slice<u8>(bytes.data(), used));
    }
    r.consume(used);
    read += used;
    if (done) return Ok(read);
  }
}

template <class B>
Result<usize> read_until_from(B& r, u8 delim, ::vela::alloc::vec::Vec<u8>& buf) {
  return consume_until_from(r, delim, &buf);
}

template <class B>
Result<usize> skip_until_from(B& r, u8 delim) {
  return consume_until_from(r, delim, nullptr);
}

template <class B>
Result<usize> read_line_from(B& r, ::vela::alloc::string::String& buf) {
  return append_to_string(buf, [&](::vela::alloc::vec::Vec<u8>& bytes) {
    return read_until_from(r, static_cast<u8>('\n'), bytes);
  });
}

template <class B>
class Lines {
 public:
  explicit Lines(B inner) : inner_(::std::forward<B>(inner)) {}

  // The next line without its "\n" or "\r\n", an error, or nothing at the end of input.
  Option<Result<::vela::alloc::string::String>> next() {
    ::vela::alloc::string::String line;
    Result<usize> n = inner_.read_line(line);
    if (n.is_err())
      return Option<Result<::vela::alloc::string::String>>(
          Result<::vela::alloc::string::String>(Err(::std::move(n).error())));
    if (*n == 0) return None;
    Slice<u8> bytes = line.as_bytes();
    usize len = bytes.len();
    if (len > 0 && bytes[len - 1] == '\n') {
      --len;
      if (len > 0 && bytes[len - 1] == '\r') --len;
    }
    line.truncate(len);
    return Option<Result<::vela::alloc::string::String>>(
        Result<::vela::alloc::string::String>(Ok(::std::move(line))));
  }

 private:
  B inner_;
};

template <class B>
class Split {
 public:
  Split(B inner, u8 delim) : inner_(::std::forward<B>(inner)), delim_(delim) {}

  // The next piece without the delimiter, an error, or nothing at the end of input.
  Option<Result<::vela::alloc::vec::Vec<u8>>> next() {
    ::vela::alloc::vec::Vec<u8> piece;
    Result<usize> n = inner_.read_until(delim_, piece);
    if (n.is_err())
      return Option<Result<::vela::alloc::vec::Vec<u8>>>(
          Result<::vela::alloc::vec::Vec<u8>>(Err(::std::move(n).error())));
    if (*n == 0) return None;
    if (piece.last() == delim_) piece.truncate(piece.len() - 1);
    return Option<Result<::vela::alloc::vec::Vec<u8>>>(
        Result<::vela::alloc::vec::Vec<u8>>(Ok(::std::move(piece))));
  }

 private:
  B inner_;
  u8 delim_;
};

inline Lines<BufRead&> BufRead::lines() {
  return Lines<BufRead&>(*this);
}
inline Split<BufRead&> BufRead::split(u8 delim) {
  return Split<BufRead&>(*this, delim);
}

}  // namespace vela::std::io
