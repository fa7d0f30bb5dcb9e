// BufWriter: collects small writes in memory and passes them on in large blocks.
//
//   io::BufWriter<io::PipeWriter> out(std::move(writer));
//   (void)vela::writeln(out, "{}", n);
//   VELA_IO_TRY(out.flush());
//
// The buffer's capacity (8192 unless given) is fixed at creation and never grows. A write
// smaller than the free space is copied in; a write that does not fit first flushes what is
// buffered; a write at least as large as the whole buffer goes straight to the inner writer.
// Bytes that reached the inner writer are removed from the buffer even when a flush fails or
// unwinds, so nothing is written twice, and after a failed flush the unwritten bytes stay at
// the front of the buffer.
//
// `panicked` is true exactly while a call into the inner writer is in progress; if that call
// unwinds, the flag stays set, dropping the writer then writes nothing, and into_parts reports
// the buffer as WriterPanicked (what reached the inner writer is unknown). Dropping a writer
// whose flag is clear flushes it and ignores the result.
#pragma once

#include <type_traits>

#include "vela/alloc/vec/vec.h"
#include "vela/core/error/error.h"
#include "vela/core/fmt/formatter.h"
#include "vela/core/mem/move.h"
#include "vela/core/result/result.h"
#include "vela/std/io/error.h"
#include "vela/std/io/io_slice.h"
#include "vela/std/io/read.h"
#include "vela/std/io/write.h"

namespace vela::std::io::buffered::bufwriter {

// The buffered bytes of a writer taken apart after its inner writer panicked.
class WriterPanicked final : public core::error::Error {
 public:
  explicit WriterPanicked(::vela::alloc::vec::Vec<u8>&& buf) : buf_(::std::move(buf)) {}
  WriterPanicked(WriterPanicked&&) = default;

  ::vela::alloc::vec::Vec<u8> into_inner() && { return ::std::move(buf_); }
  const ::vela::alloc::vec::Vec<u8>& buffer() const { return buf_; }

  // "BufWriter inner writer panicked, what data remains unwritten is not known"
  core::fmt::Result fmt_display(core::fmt::Formatter& f) const override;
  // WriterPanicked { buffer: 5/1024 }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const override;

 private:
  ::vela::alloc::vec::Vec<u8> buf_;
};

// Removes the bytes a flush has handed to the inner writer from the front of the buffer when
// it goes out of scope, however the flush ends.
class BufGuard {
 public:
  explicit BufGuard(::vela::alloc::vec::Vec<u8>& buf) : buf_(&buf) {}
  BufGuard(const BufGuard&) = delete;
  BufGuard& operator=(const BufGuard&) = delete;
  ~BufGuard() {
    if (written_ == 0) return;
    usize rest = buf_->len() - written_;
    if (rest != 0) __builtin_memmove(buf_->data(), buf_->data() + written_, rest);
    buf_->set_len(rest);
  }

  // The bytes not yet written.
  Slice<u8> remaining() const { return Slice<u8>(buf_->data() + written_, buf_->len() - written_); }
  void consume(usize n) { written_ += n; }
  bool done() const { return written_ >= buf_->len(); }

 private:
  ::vela::alloc::vec::Vec<u8>* buf_;
  usize written_ = 0;
};

template <class W>
class BufWriter final : public Write {
 public:
  // The inner writer and what was buffered: the bytes, or WriterPanicked when a call into the
  // inner writer unwound.
  struct Parts {
    W inner;
    core::result::Result<::vela::alloc::vec::Vec<u8>, WriterPanicked> buffer;
  };

  explicit BufWriter(W inner) : BufWriter(DEFAULT_BUF_CAPACITY, ::std::forward<W>(inner)) {}
  BufWriter(usize capacity, W inner)
      : buf_(::vela::alloc::vec::Vec<u8>::with_capacity(capacity)),
        inner_(::std::forward<W>(inner)) {}
  static BufWriter with_capacity(usize capacity, W inner) {
    return BufWriter(capacity, ::std::forward<W>(inner));
  }

  BufWriter(BufWriter&& o)
      : buf_(::std::move(o.buf_)), panicked_(o.panicked_), inner_(::std::forward<W>(o.inner_)) {}
  // Flushes this writer as dropping it would (ignoring the result), then takes over `o`.
  BufWriter& operator=(BufWriter&& o) requires ::std::is_move_assignable_v<W> {
    if (this != &o) {
      if (!panicked_) (void)flush_buf();
      buf_ = ::std::move(o.buf_);
      panicked_ = o.panicked_;
      inner_ = ::std::move(o.inner_);
    }
    return *this;
  }
  // Flushes (ignoring the result) unless a call into the inner writer unwound.
  ~BufWriter() noexcept(false) {
    if (!panicked_) (void)flush_buf();
  }

  Slice<u8> buffer() const { return buf_.as_slice(); }
  usize capacity() const { return buf_.capacity(); }
  usize spare_capacity() const { return buf_.capacity() - buf_.len(); }
  const ::std::remove_reference_t<W>& get_ref() const { return inner_; }
  ::std::remove_reference_t<W>& get_mut() { return inner_; }
  bool panicked() const { return panicked_; }

  // Takes the writer apart without flushing.
  Parts into_parts() && {
    ::vela::alloc::vec::Vec<u8> buf = ::std::move(buf_);
    bool panicked = panicked_;
    panicked_ = false;
    if (panicked) return Parts{::std::forward<W>(inner_), Err(WriterPanicked(::std::move(buf)))};
    return Parts{::std::forward<W>(inner_), Ok(::std::move(buf))};
  }

  Result<usize> write(Slice<u8> data) override {
    if (data.len() < spare_capacity()) {
      append(data);
      return Ok(data.len());
    }
    return write_cold(data);
  }

  Result<Unit> write_all(Slice<u8> data) override {
    if (data.len() < spare_capacity()) {
      append(data);
      return Ok();
    }
    return write_all_cold(data);
  }

  Result<usize> write_vectored(Slice<IoSlice> bufs) override {
    if (inner_.is_write_vectored()) {
      usize total = 0;
      for (const IoSlice& b : bufs) {
        if (__builtin_add_overflow(total, b.len(), &total)) total = ~usize{0};
        if (total > spare_capacity() && buf_.len() != 0) {
          Result<Unit> flushed = flush_buf();
          VELA_IO_TRY(flushed);
        }
        if (total >= buf_.capacity()) {
          panicked_ = true;
          Result<usize> r = inner_.write_vectored(bufs);
          panicked_ = false;
          return r;
        }
      }
      for (const IoSlice& b : bufs) append(b.as_slice());
      return Ok(total);
    }
    // Without vectored support underneath: the first non-empty slice as one write, then as
    // many whole following slices as fit into the buffer.
    usize i = 0;
    while (i < bufs.len() && bufs[i].is_empty()) ++i;
    if (i == bufs.len()) return Ok(usize{0});
    Result<usize> first = write(bufs[i].as_slice());
    VELA_IO_TRY(first);
    usize total = *first;
    if (total < bufs[i].len()) return Ok(total);
    for (++i; i < bufs.len() && bufs[i].len() <= spare_capacity(); ++i) {
      append(bufs[i].as_slice());
      total += bufs[i].len();
    }
    return Ok(total);
  }
  bool is_write_vectored() const override { return true; }

  Result<Unit> flush() override {
    Result<Unit> flushed = flush_buf();
    VELA_IO_TRY(flushed);
    return inner_.flush();
  }

  // Writes the buffer out: "failed to write the buffered data" (WriteZero) when the inner
  // writer takes nothing; Interrupted is retried; other errors end it with the rest buffered.
  Result<Unit> flush_buf() {
    BufGuard guard(buf_);
    while (!guard.done()) {
      panicked_ = true;
      Result<usize> n = inner_.write(guard.remaining());
      panicked_ = false;
      if (n.is_ok()) {
        if (*n == 0) return Err(Error::from_static_message(error::FAILED_TO_WRITE_BUFFERED_DATA));
        guard.consume(*n);
      } else if (!n.error().is_interrupted()) {
        return Err(::std::move(n).error());
      }
    }
    return Ok();
  }

  // Copies as much of data as fits and returns how much; never calls the inner writer.
  usize write_to_buf(Slice<u8> data) {
    usize n = data.len() < spare_capacity() ? data.len() : spare_capacity();
    append(Slice<u8>(data.data(), n));
    return n;
  }

  // io::copy into a buffered writer: the buffer is flushed first and the copy continues into
  // the inner writer (which may reach the in-kernel paths).
  template <class R>
  Result<u64> copy_from(R& reader);

 private:
  static constexpr usize DEFAULT_BUF_CAPACITY = DEFAULT_BUF_SIZE;

  Result<usize> write_cold(Slice<u8> data) {
    if (data.len() > spare_capacity()) {
      Result<Unit> flushed = flush_buf();
      VELA_IO_TRY(flushed);
    }
    if (data.len() >= buf_.capacity()) {
      panicked_ = true;
      Result<usize> r = inner_.write(data);
      panicked_ = false;
      return r;
    }
    append(data);
    return Ok(data.len());
  }

  Result<Unit> write_all_cold(Slice<u8> data) {
    if (data.len() > spare_capacity()) {
      Result<Unit> flushed = flush_buf();
      VELA_IO_TRY(flushed);
    }
    if (data.len() >= buf_.capacity()) {
      panicked_ = true;
      Result<Unit> r = inner_.write_all(data);
      panicked_ = false;
      return r;
    }
    append(data);
    return Ok();
  }

  // Copies data into the spare capacity, which the caller has checked is large enough.
  void append(Slice<u8> data) {
    if (data.len() != 0) __builtin_memcpy(buf_.data() + buf_.len(), data.data(), data.len());
    buf_.set_len(buf_.len() + data.len());
  }

  ::vela::alloc::vec::Vec<u8> buf_;
  bool panicked_ = false;
  W inner_;
};

}  // namespace vela::std::io::buffered::bufwriter

#include "vela/std/io/copy.h"

namespace vela::std::io::buffered::bufwriter {

template <class W>
template <class R>
Result<u64> BufWriter<W>::copy_from(R& reader) {
  Result<Unit> flushed = flush_buf();
  VELA_IO_TRY(flushed);
  return io::copy(reader, inner_);
}

}  // namespace vela::std::io::buffered::bufwriter

namespace vela::core::fmt {
template <>
struct Display<::vela::std::io::buffered::bufwriter::WriterPanicked> {
  static Result fmt(const ::vela::std::io::buffered::bufwriter::WriterPanicked& e, Formatter& f) {
    return e.fmt_display(f);
  }
};
template <>
struct Debug<::vela::std::io::buffered::bufwriter::WriterPanicked> {
  static Result fmt(const ::vela::std::io::buffered::bufwriter::WriterPanicked& e, Formatter& f) {
    return e.fmt_debug(f);
  }
};
}  // namespace vela::core::fmt

namespace vela::std::io {
using buffered::bufwriter::BufWriter;
using buffered::bufwriter::WriterPanicked;
}  // namespace vela::std::io
