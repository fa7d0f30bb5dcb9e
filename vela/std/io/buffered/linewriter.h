// LineWriter: a BufWriter that sends every completed line out at once.
//
//   io::LineWriter<io::PipeWriter> out(std::move(writer));   // 1024-byte buffer
//
// Each write goes through a LineWriterShim over the buffer: the text up to and including its
// last newline is written immediately (together with anything buffered before it), the rest
// is buffered. A write without a newline is buffered like any BufWriter write.
#pragma once

#include "vela/core/mem/move.h"
#include "vela/std/io/buffered/bufwriter.h"
#include "vela/std/io/buffered/linewritershim.h"
#include "vela/std/io/error.h"
#include "vela/std/io/write.h"

namespace vela::std::io::buffered::linewriter {

template <class W>
class LineWriter final : public Write {
 public:
  static constexpr usize DEFAULT_CAPACITY = 1024;

  explicit LineWriter(W inner) : inner_(DEFAULT_CAPACITY, ::std::forward<W>(inner)) {}
  LineWriter(usize capacity, W inner) : inner_(capacity, ::std::forward<W>(inner)) {}
  static LineWriter with_capacity(usize capacity, W inner) {
    return LineWriter(capacity, ::std::forward<W>(inner));
  }
  LineWriter(LineWriter&&) = default;
  // Flushes this writer as dropping it would, then takes over `o`.
  LineWriter& operator=(LineWriter&&) = default;

  const ::std::remove_reference_t<W>& get_ref() const { return inner_.get_ref(); }
  ::std::remove_reference_t<W>& get_mut() { return inner_.get_mut(); }
  Slice<u8> buffer() const { return inner_.buffer(); }
  usize capacity() const { return inner_.capacity(); }
  bufwriter::BufWriter<W>& buf_writer() { return inner_; }
  typename bufwriter::BufWriter<W>::Parts into_parts() && {
    return ::std::move(inner_).into_parts();
  }

  Result<usize> write(Slice<u8> data) override { return shim().write(data); }
  Result<Unit> write_all(Slice<u8> data) override { return shim().write_all(data); }
  Result<usize> write_vectored(Slice<IoSlice> bufs) override { return shim().write_vectored(bufs); }
  bool is_write_vectored() const override { return inner_.is_write_vectored(); }
  Result<Unit> flush() override { return shim().flush(); }

 private:
  linewritershim::LineWriterShim<W> shim() { return linewritershim::LineWriterShim<W>(inner_); }

  bufwriter::BufWriter<W> inner_;
};

}  // namespace vela::std::io::buffered::linewriter

namespace vela::std::io {
using buffered::linewriter::LineWriter;
using buffered::linewritershim::LineWriterShim;
}  // namespace vela::std::io
