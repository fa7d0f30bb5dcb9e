/*
 * Supplies the default bodies of BufRead's virtual reads by running the shared loops on *this, so
 * fill_buf and consume are reached through virtual calls.
 */
#include "vela/std/io/buf_read.h"

namespace vela::std::io {

Result<bool> BufRead::has_data_left() {
  Result<Slice<u8>> available = fill_buf();
  // Interrupted is returned to the caller here, not retried as in the loops.
  if (available.is_err()) return Err(::std::move(available).error());
  return Ok(!available->is_empty());
}

Result<usize> BufRead::read_until(u8 delim, ::vela::alloc::vec::Vec<u8>& buf) {
  return read_until_from(*this, delim, buf);
}

Result<usize> BufRead::skip_until(u8 delim) {
  return skip_until_from(*this, delim);
}

Result<usize> BufRead::read_line(::vela::alloc::string::String& buf) {
  return read_line_from(*this, buf);
}

}  // namespace vela::std::io
