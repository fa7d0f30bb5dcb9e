// BufReader: reads ahead from a source in large blocks and serves small reads from memory.
//
//   io::BufReader<io::PipeReader> in(std::move(reader));
//   vela::String line;
//   while (*in.read_line(line) != 0) { ...; line.clear(); }
//
// The buffer (8192 bytes unless given) is allocated once. A read at least as large as the
// buffer, arriving while the buffer is empty, bypasses it and goes straight to the source, so
// large transfers are not copied twice. The buffer is filled with one read of the source at a
// time; Interrupted is retried by the loops (read_exact, read_until, read_line), not by
// fill_buf. Unread bytes are lost by into_inner.
#pragma once

#include "vela/alloc/string/string.h"
#include "vela/alloc/vec/vec.h"
#include "vela/core/mem/move.h"
#include "vela/std/io/buf_read.h"
#include "vela/std/io/buffered/buffer.h"
#include "vela/std/io/error.h"
#include "vela/std/io/read.h"

namespace vela::std::io::buffered::bufreader {

template <class R>
class BufReader final : public BufRead {
 public:
  explicit BufReader(R inner) : BufReader(DEFAULT_BUF_SIZE, ::std::forward<R>(inner)) {}
  BufReader(usize capacity, R inner)
      : buf_(buffer::Buffer::with_capacity(capacity)), inner_(::std::forward<R>(inner)) {}
  static BufReader with_capacity(usize capacity, R inner) {
    return BufReader(capacity, ::std::forward<R>(inner));
  }

  BufReader(BufReader&&) = default;
  BufReader& operator=(BufReader&&) = default;

  usize capacity() const { return buf_.capacity(); }
  // The unread bytes.
  Slice<u8> buffer() const { return buf_.buffer(); }
  const ::std::remove_reference_t<R>& get_ref() const { return inner_; }
  ::std::remove_reference_t<R>& get_mut() { return inner_; }
  // The source; unread buffered bytes are lost.
  R into_inner() && { return ::std::forward<R>(inner_); }
  void discard_buffer() { buf_.discard_buffer(); }
  const buffer::Buffer& raw_buffer() const { return buf_; }

  Result<Slice<u8>> fill_buf() override { return buf_.fill_buf(inner_); }
  void consume(usize amount) override { buf_.consume(amount); }

  Result<usize> read(MutSlice<u8> dest) override {
    if (buf_.is_empty() && dest.len() >= capacity()) {
      discard_buffer();
      return inner_.read(dest);
    }
    Result<Slice<u8>> available = fill_buf();
    VELA_IO_TRY(available);
    usize n = available->len() < dest.len() ? available->len() : dest.len();
    buf_.take_into(dest.data(), n);
    return Ok(n);
  }

  Result<usize> read_vectored(MutSlice<IoSliceMut> bufs) override {
    if (buf_.is_empty() && total_len(Slice<IoSliceMut>(bufs.data(), bufs.len())) >= capacity()) {
      discard_buffer();
      return inner_.read_vectored(bufs);
    }
    Result<Slice<u8>> available = fill_buf();
    VELA_IO_TRY(available);
    usize left = available->len();
    usize copied = 0;
    for (IoSliceMut& b : bufs) {
      if (left == 0) break;
      usize n = b.len() < left ? b.len() : left;
      buf_.take_into(b.data(), n);
      copied += n;
      left -= n;
    }
    return Ok(copied);
  }
  bool is_read_vectored() const override { return inner_.is_read_vectored(); }

  Result<Unit> read_buf(BorrowedCursor cursor) override {
    if (buf_.is_empty() && cursor.capacity() >= capacity()) {
      discard_buffer();
      return inner_.read_buf(cursor);
    }
    Result<Slice<u8>> available = fill_buf();
    VELA_IO_TRY(available);
    usize n = available->len() < cursor.capacity() ? available->len() : cursor.capacity();
    cursor.append(Slice<u8>(available->data(), n));
    buf_.consume(n);
    return Ok();
  }

  // Served from the buffer without a call when enough is buffered; otherwise reads until dest
  // is full ("failed to fill whole buffer" when the source ends first).
  Result<Unit> read_exact(MutSlice<u8> dest) override {
    if (buf_.buffer().len() >= dest.len()) {
      buf_.take_into(dest.data(), dest.len());
      return Ok();
    }
    return default_read_exact(*this, dest);
  }
  Result<Unit> read_buf_exact(BorrowedCursor cursor) override {
    if (buf_.buffer().len() >= cursor.capacity()) {
      usize n = cursor.capacity();
      cursor.append(Slice<u8>(buf_.buffer().data(), n));
      buf_.consume(n);
      return Ok();
    }
    return default_read_buf_exact(*this, cursor);
  }

  // The buffered bytes first, then the source's own read_to_end.
  Result<usize> read_to_end(::vela::alloc::vec::Vec<u8>& buf) override {
    Slice<u8> buffered = buf_.buffer();
    usize nread = buffered.len();
    if (buf.try_reserve(nread).is_err()) return Err(Error::from(ErrorKind::OutOfMemory));
    buf.extend_from_slice(buffered);
    discard_buffer();
    Result<usize> rest = inner_.read_to_end(buf);
    VELA_IO_TRY(rest);
    return Ok(nread + *rest);
  }

  // Into an empty string the bytes go straight into its storage and are checked there; into a
  // non-empty one they are read into a separate vector and checked on their own, so an
  // incomplete character at the end of the existing text is never completed by new bytes.
  Result<usize> read_to_string(::vela::alloc::string::String& buf) override {
    if (buf.is_empty())
      return append_to_string(
          buf, [&](::vela::alloc::vec::Vec<u8>& bytes) { return read_to_end(bytes); });
    ::vela::alloc::vec::Vec<u8> bytes;
    Result<usize> n = read_to_end(bytes);
    VELA_IO_TRY(n);
    if (!is_utf8(bytes.as_slice())) return Err(Error::from_static_message(error::INVALID_UTF8));
    buf.as_mut_vec().extend_from_slice(bytes.as_slice());
    return Ok(bytes.len());
  }

  Result<usize> read_until(u8 delim, ::vela::alloc::vec::Vec<u8>& buf) override {
    return read_until_from(*this, delim, buf);
  }
  Result<usize> skip_until(u8 delim) override { return skip_until_from(*this, delim); }
  Result<usize> read_line(::vela::alloc::string::String& buf) override {
    return read_line_from(*this, buf);
  }

  // io::copy from a buffered reader: the buffered bytes go out first, then the copy continues
  // from the source itself (which may reach the in-kernel paths).
  template <class W>
  Result<u64> copy_to(W& writer);

 private:
  buffer::Buffer buf_;
  R inner_;
};

}  // namespace vela::std::io::buffered::bufreader

#include "vela/std/io/copy.h"

namespace vela::std::io::buffered::bufreader {

template <class R>
template <class W>
Result<u64> BufReader<R>::copy_to(W& writer) {
  Slice<u8> buffered = buf_.buffer();
  u64 drained = buffered.len();
  if (drained != 0) {
    Result<Unit> wrote = writer.write_all(buffered);
    VELA_IO_TRY(wrote);
    discard_buffer();
  }
  Result<u64> rest = io::copy(inner_, writer);
  VELA_IO_TRY(rest);
  return Ok(drained + *rest);
}

}  // namespace vela::std::io::buffered::bufreader

namespace vela::std::io {
using buffered::bufreader::BufReader;
}
