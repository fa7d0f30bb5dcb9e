#include "vela/std/io/read.h"

#include "vela/core/str/validations.h"

namespace vela::std::io {
namespace {

using ::vela::alloc::string::String;
using ::vela::alloc::vec::Vec;

// Reads once into a small stack buffer and appends what came, retrying Interrupted. Used
// where a read into the vector itself could make it allocate or grow for nothing.
Result<usize> small_probe_read(Read& r, Vec<u8>& buf) {
  u8 probe[PROBE_SIZE];
  for (;;) {
    Result<usize> n = r.read(MutSlice<u8>(probe, PROBE_SIZE));
    if (n.is_ok()) {
      buf.extend_from_slice(Slice<u8>(probe, *n));
      return n;
    }
    if (!n.error().is_interrupted()) return n;
  }
}

// The largest single read for a size hint: the hint plus 1024, rounded up to a multiple of
// DEFAULT_BUF_SIZE; DEFAULT_BUF_SIZE when either step overflows.
usize read_size_for_hint(usize hint) {
  usize padded;
  if (__builtin_add_overflow(hint, usize{1024}, &padded)) return DEFAULT_BUF_SIZE;
  usize rounded;
  if (__builtin_add_overflow(padded, DEFAULT_BUF_SIZE - 1, &rounded)) return DEFAULT_BUF_SIZE;
  return rounded / DEFAULT_BUF_SIZE * DEFAULT_BUF_SIZE;
}

}  // namespace

bool is_utf8_slow(Slice<u8> bytes) {
  return core::str::validations::run_utf8_validation(bytes).is_ok();
}

Result<usize> Read::read_vectored(MutSlice<IoSliceMut> bufs) {
  return default_read_vectored(*this, bufs);
}
Result<Unit> Read::read_buf(BorrowedCursor cursor) {
  return default_read_buf(*this, cursor);
}
Result<Unit> Read::read_exact(MutSlice<u8> buf) {
  return default_read_exact(*this, buf);
}
Result<Unit> Read::read_buf_exact(BorrowedCursor cursor) {
  return default_read_buf_exact(*this, cursor);
}
Result<usize> Read::read_to_end(Vec<u8>& buf) {
  return default_read_to_end(*this, buf, None);
}
Result<usize> Read::read_to_string(String& buf) {
  return default_read_to_string(*this, buf, None);
}

Result<usize> default_read_vectored(Read& r, MutSlice<IoSliceMut> bufs) {
  for (IoSliceMut& b : bufs)
    if (!b.is_empty()) return r.read(b.as_mut_slice());
  return r.read(MutSlice<u8>());
}

Result<Unit> default_read_buf(Read& r, BorrowedCursor cursor) {
  Result<usize> n = r.read(cursor.ensure_init());
  VELA_IO_TRY(n);
  cursor.advance(*n);
  return Ok();
}

Result<Unit> default_read_exact(Read& r, MutSlice<u8> buf) {
  while (!buf.is_empty()) {
    Result<usize> n = r.read(buf);
    if (n.is_ok()) {
      if (*n == 0) break;
      buf = MutSlice<u8>(buf.data() + *n, buf.len() - *n);
    } else if (!n.error().is_interrupted()) {
      return Err(::std::move(n).error());
    }
  }
  if (!buf.is_empty()) return Err(Error::from_static_message(error::FAILED_TO_FILL_WHOLE_BUFFER));
  return Ok();
}

Result<Unit> default_read_buf_exact(Read& r, BorrowedCursor cursor) {
  while (cursor.capacity() > 0) {
    usize before = cursor.written();
    Result<Unit> step = r.read_buf(cursor.reborrow());
    if (step.is_err()) {
      if (step.error().is_interrupted()) continue;
      return step;
    }
    if (cursor.written() == before)
      return Err(Error::from_static_message(error::FAILED_TO_FILL_WHOLE_BUFFER));
  }
  return Ok();
}

Result<usize> default_read_to_end(Read& r, Vec<u8>& buf, Option<usize> size_hint) {
  const usize start_len = buf.len();
  const usize start_cap = buf.capacity();
  usize max_read_size = size_hint.is_some() ? read_size_for_hint(*size_hint) : DEFAULT_BUF_SIZE;
  // Bytes past the vector's length that an earlier pass initialised and did not fill.
  usize initialized = 0;
  usize consecutive_short_reads = 0;

  bool no_useful_hint = size_hint.is_none() || *size_hint == 0;
  if (no_useful_hint && buf.capacity() - buf.len() < PROBE_SIZE) {
    Result<usize> n = small_probe_read(r, buf);
    VELA_IO_TRY(n);
    if (*n == 0) return Ok(usize{0});
  }

  for (;;) {
    if (buf.len() == buf.capacity() && buf.capacity() == start_cap) {
      // The vector may have been sized exactly; see whether the end came before growing it.
      Result<usize> n = small_probe_read(r, buf);
      VELA_IO_TRY(n);
      if (*n == 0) return Ok(buf.len() - start_len);
    }
    if (buf.len() == buf.capacity()) {
      if (buf.try_reserve(PROBE_SIZE).is_err()) return Err(Error::from(ErrorKind::OutOfMemory));
    }

    usize spare = buf.capacity() - buf.len();
    usize buf_len = spare < max_read_size ? spare : max_read_size;
    BorrowedBuf read_buf = BorrowedBuf::uninit(buf.data() + buf.len(), buf_len,
                                               initialized < buf_len ? initialized : buf_len);
    Result<Unit> step = Ok();
    for (;;) {
      step = r.read_buf(read_buf.unfilled());
      if (step.is_ok() || !step.error().is_interrupted()) break;
    }
    usize bytes_read = read_buf.len();
    bool was_fully_initialized = read_buf.init_len() == buf_len;
    buf.set_len(buf.len() + bytes_read);
    VELA_IO_TRY(step);
    if (bytes_read == 0) return Ok(buf.len() - start_len);

    if (bytes_read < buf_len)
      ++consecutive_short_reads;
    else
      consecutive_short_reads = 0;
    initialized = read_buf.init_len() - bytes_read;

    if (size_hint.is_none()) {
      // A source that leaves memory uninitialised and keeps returning short reads gains
      // nothing from a cap; one that fills every read gets larger ones.
      if (!was_fully_initialized && consecutive_short_reads > 1) max_read_size = ~usize{0};
      if (buf_len >= max_read_size && bytes_read == buf_len) {
        usize doubled;
        max_read_size =
            __builtin_mul_overflow(max_read_size, usize{2}, &doubled) ? ~usize{0} : doubled;
      }
    }
  }
}

Result<usize> default_read_to_string(Read& r, String& buf, Option<usize> size_hint) {
  return append_to_string(
      buf, [&](Vec<u8>& bytes) { return default_read_to_end(r, bytes, ::std::move(size_hint)); });
}

}  // namespace vela::std::io
