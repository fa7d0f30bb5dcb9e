// io::Write: the interface of every byte sink, and the algorithms every sink inherits.
//
// A sink implements `write` and `flush`; writing everything, writing vectored and writing
// formatted text have defaults built on them. The loops of write_all and write_all_vectored
// retry a write that fails with Interrupted and turn a write that accepts nothing into
// "failed to write whole buffer" (WriteZero); a single `write` call does neither.
#pragma once

#include "vela/core/fmt/arguments.h"
#include "vela/core/str/str.h"
#include "vela/slice.h"
#include "vela/std/io/error.h"
#include "vela/std/io/io_slice.h"
#include "vela/types.h"

namespace vela::std::io {

class Write {
 public:
  virtual ~Write() noexcept(false) = default;

  // Writes some prefix of buf and returns its length (0 only when buf is empty or the sink
  // can take nothing more).
  virtual Result<usize> write(Slice<u8> buf) = 0;
  // Pushes out anything the sink holds back.
  virtual Result<Unit> flush() = 0;
  // Writes from several buffers in order. By default: `write` of the first non-empty one.
  virtual Result<usize> write_vectored(Slice<IoSlice> bufs);
  // Whether write_vectored is better than a series of writes.
  virtual bool is_write_vectored() const { return false; }
  // Writes all of buf.
  virtual Result<Unit> write_all(Slice<u8> buf);
  // Writes all of every buffer; the list is advanced past what was written, so on an error
  // it holds what is left.
  virtual Result<Unit> write_all_vectored(MutSlice<IoSlice> bufs);
  // Renders formatted text into the sink through write_all.
  virtual Result<Unit> write_fmt(const core::fmt::Arguments& args);

  Write& by_ref() { return *this; }

 protected:
  Write() = default;
  Write(const Write&) = default;
  Write& operator=(const Write&) = default;
};

// The default algorithms, for sinks that override a member and still want the general form.
Result<usize> default_write_vectored(Write& w, Slice<IoSlice> bufs);
Result<Unit> default_write_all(Write& w, Slice<u8> buf);
Result<Unit> default_write_all_vectored(Write& w, MutSlice<IoSlice> bufs);
// Runs the format engine into an adapter whose text goes to write_all and which remembers the
// first I/O error. When formatting fails, that error is the result; a formatting failure
// without an I/O error is a broken Display or Debug implementation and panics with "a
// formatting trait implementation returned an error when the underlying stream did not".
// An I/O error that a formatting implementation swallowed is dropped when formatting
// succeeds.
Result<Unit> default_write_fmt(Write& w, const core::fmt::Arguments& args);

}  // namespace vela::std::io
