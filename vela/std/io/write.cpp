/*
 * Supplies the default algorithms behind the sink interface, each a free function that calls back
 * into the sink's virtual functions, so an overridden write or write_all is used by them too.
 * Formatted text goes from the format engine to an adapter and on to write_all.
 */
#include "vela/std/io/write.h"

#include "vela/core/panicking/panic.h"

namespace vela::std::io {
namespace {

// The text sink that formatted writing runs the engine into: text goes to write_all, and the
// first I/O error is kept for the caller.
class WriteFmtAdapter final : public core::fmt::Write {
 public:
  explicit WriteFmtAdapter(io::Write& inner) : inner_(&inner) {}

  core::fmt::Result write_str(Str s) override {
    Result<Unit> r = inner_->write_all(s.as_bytes());
    if (r.is_ok()) return core::fmt::ok();
    // The engine's own error carries no I/O detail, so the cause is stored here and err() only
    // signals failure.
    error_.emplace(::std::move(r).error());
    return core::fmt::err();
  }

  Option<Error>& error() { return error_; }

 private:
  io::Write* inner_;
  Option<Error> error_;
};

}  // namespace

Result<usize> Write::write_vectored(Slice<IoSlice> bufs) {
  return default_write_vectored(*this, bufs);
}
Result<Unit> Write::write_all(Slice<u8> buf) {
  return default_write_all(*this, buf);
}
Result<Unit> Write::write_all_vectored(MutSlice<IoSlice> bufs) {
  return default_write_all_vectored(*this, bufs);
}
Result<Unit> Write::write_fmt(const core::fmt::Arguments& args) {
  return default_write_fmt(*this, args);
}

Result<usize> default_write_vectored(Write& w, Slice<IoSlice> bufs) {
  for (const IoSlice& b : bufs)
    if (!b.is_empty()) return w.write(b.as_slice());
  // With only empty buffers the sink still gets one empty write, so its own answer is the result.
  return w.write(Slice<u8>());
}

Result<Unit> default_write_all(Write& w, Slice<u8> buf) {
  while (!buf.is_empty()) {
    Result<usize> n = w.write(buf);
    if (n.is_ok()) {
      // buf is not empty here, so a count of 0 means no progress and retrying could loop forever.
      if (*n == 0) return Err(Error::from_static_message(error::FAILED_TO_WRITE_WHOLE_BUFFER));
      // If 4 of 10 bytes were taken, the next pass offers the 6 that start at offset 4.
      buf = Slice<u8>(buf.data() + *n, buf.len() - *n);
    } else if (!n.error().is_interrupted()) {
      // An interrupted write skips this return and leaves buf unchanged, so the same bytes are
      // tried again.
      return Err(::std::move(n).error());
    }
  }
  return Ok();
}

Result<Unit> default_write_all_vectored(Write& w, MutSlice<IoSlice> bufs) {
  // Leading empty buffers go first, so that a list of only empty ones makes no call.
  advance_slices(bufs, 0);
  while (!bufs.is_empty()) {
    Result<usize> n = w.write_vectored(bufs);
    if (n.is_ok()) {
      if (*n == 0) return Err(Error::from_static_message(error::FAILED_TO_WRITE_WHOLE_BUFFER));
      // With buffers of 3 and 5 bytes and a count of 4, the last 4 bytes of the second remain.
      advance_slices(bufs, *n);
    } else if (!n.error().is_interrupted()) {
      return Err(::std::move(n).error());
    }
  }
  return Ok();
}

Result<Unit> default_write_fmt(Write& w, const core::fmt::Arguments& args) {
  WriteFmtAdapter adapter(w);
  if (core::fmt::write(adapter, args).is_ok()) return Ok();
  // write_str stores its error before failing, so an empty slot means that the failure did not
  // come from the sink.
  if (adapter.error().is_some()) return Err(::std::move(*adapter.error()));
  core::panicking::panic(
      "a formatting trait implementation returned an error when the underlying stream did not");
}

}  // namespace vela::std::io
