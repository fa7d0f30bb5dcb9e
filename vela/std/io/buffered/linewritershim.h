// LineWriterShim: line-buffered writing on top of a BufWriter's buffer.
//
// Everything up to and including the last newline of a write goes out at once; the rest stays
// buffered until a later newline, a flush or the writer's end. A buffer that ends in a newline
// (left there by an earlier partial write of complete lines) is flushed before more text is
// added to it, so a completed line never waits behind a later partial one.
#pragma once

#include "vela/core/slice/memchr.h"
#include "vela/std/io/buffered/bufwriter.h"
#include "vela/std/io/error.h"
#include "vela/std/io/io_slice.h"
#include "vela/std/io/write.h"

namespace vela::std::io::buffered::linewritershim {

template <class W>
class LineWriterShim final : public Write {
 public:
  explicit LineWriterShim(bufwriter::BufWriter<W>& buffer) : buffer_(&buffer) {}

  // Flushes the buffer when its last byte is a newline.
  Result<Unit> flush_if_completed_line() {
    Slice<u8> buffered = buffer_->buffer();
    if (!buffered.is_empty() && buffered[buffered.len() - 1] == '\n') return buffer_->flush_buf();
    return Ok();
  }

  Result<usize> write(Slice<u8> data) override {
    Option<usize> newline = core::slice::memchr::memrchr('\n', data);
    if (newline.is_none()) {
      Result<Unit> flushed = flush_if_completed_line();
      VELA_IO_TRY(flushed);
      return buffer_->write(data);
    }
    usize lines_end = *newline + 1;
    Result<Unit> flushed = buffer_->flush_buf();
    VELA_IO_TRY(flushed);
    // The complete lines go straight to the inner writer, not through the buffer.
    Result<usize> wrote = buffer_->get_mut().write(Slice<u8>(data.data(), lines_end));
    VELA_IO_TRY(wrote);
    usize written = *wrote;
    if (written == 0) return Ok(usize{0});

    usize capacity = buffer_->capacity();
    Slice<u8> tail;
    if (written >= lines_end) {
      tail = Slice<u8>(data.data() + written, data.len() - written);
      if (tail.len() >= capacity) return Ok(written);
    } else if (lines_end - written <= capacity) {
      // The unwritten rest of the complete lines.
      tail = Slice<u8>(data.data() + written, lines_end - written);
    } else {
      // As much as fits, cut after its last newline when it has one.
      Slice<u8> scan(data.data() + written, capacity);
      Option<usize> last = core::slice::memchr::memrchr('\n', scan);
      tail = last.is_some() ? Slice<u8>(scan.data(), *last + 1) : scan;
    }
    return Ok(written + buffer_->write_to_buf(tail));
  }

  Result<Unit> write_all(Slice<u8> data) override {
    Option<usize> newline = core::slice::memchr::memrchr('\n', data);
    if (newline.is_none()) {
      Result<Unit> flushed = flush_if_completed_line();
      VELA_IO_TRY(flushed);
      return buffer_->write_all(data);
    }
    Slice<u8> lines(data.data(), *newline + 1);
    Slice<u8> tail(data.data() + lines.len(), data.len() - lines.len());
    if (buffer_->buffer().is_empty()) {
      Result<Unit> wrote = buffer_->get_mut().write_all(lines);
      VELA_IO_TRY(wrote);
    } else {
      // Appending the lines to what is buffered and flushing once is one system call.
      Result<Unit> wrote = buffer_->write_all(lines);
      VELA_IO_TRY(wrote);
      Result<Unit> flushed = buffer_->flush_buf();
      VELA_IO_TRY(flushed);
    }
    return buffer_->write_all(tail);
  }

  Result<usize> write_vectored(Slice<IoSlice> bufs) override {
    // The last slice that holds a newline.
    usize with_newline = bufs.len();
    for (usize i = bufs.len(); i-- > 0;) {
      if (core::slice::memchr::memrchr('\n', bufs[i].as_slice()).is_some()) {
        with_newline = i;
        break;
      }
    }
    if (with_newline == bufs.len()) {
      Result<Unit> flushed = flush_if_completed_line();
      VELA_IO_TRY(flushed);
      return buffer_->write_vectored(bufs);
    }
    Result<Unit> flushed = buffer_->flush_buf();
    VELA_IO_TRY(flushed);
    Slice<IoSlice> lines(bufs.data(), with_newline + 1);
    Result<usize> wrote = buffer_->get_mut().write_vectored(lines);
    VELA_IO_TRY(wrote);
    usize written = *wrote;
    if (written == 0) return Ok(usize{0});
    if (written < total_len(lines)) return Ok(written);
    for (usize i = with_newline + 1; i < bufs.len(); ++i) {
      if (bufs[i].is_empty()) continue;
      usize copied = buffer_->write_to_buf(bufs[i].as_slice());
      if (copied == 0) break;
      written += copied;
    }
    return Ok(written);
  }
  bool is_write_vectored() const override { return buffer_->is_write_vectored(); }

  Result<Unit> flush() override { return buffer_->flush(); }

 private:
  bufwriter::BufWriter<W>* buffer_;
};

}  // namespace vela::std::io::buffered::linewritershim
