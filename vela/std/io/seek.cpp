/*
 * Builds the position helpers on the virtual seek, so a stream that implements only that operation
 * gets them all. The length is computed in a free function that goes through the stream's own
 * overrides. The Debug printer shows which kind of position it has and its offset.
 */
#include "vela/std/io/seek.h"

#include "vela/core/fmt/builders.h"

namespace vela::std::io {

Result<Unit> Seek::rewind() {
  Result<u64> r = seek(SeekFrom::start(0));
  VELA_IO_TRY(r);
  return Ok();
}

Result<u64> Seek::stream_len() {
  return default_stream_len(*this);
}

Result<u64> Seek::stream_position() {
  return seek(SeekFrom::current(0));
}

Result<Unit> Seek::seek_relative(i64 offset) {
  Result<u64> r = seek(SeekFrom::current(offset));
  VELA_IO_TRY(r);
  return Ok();
}

Result<u64> default_stream_len(Seek& s) {
  Result<u64> pos = s.stream_position();
  VELA_IO_TRY(pos);
  Result<u64> end = s.seek(SeekFrom::end(0));
  VELA_IO_TRY(end);
  // At position 4 of 10 bytes, end is 10, so a third seek returns to 4; at position 10 none is
  // needed.
  if (*pos != *end) {
    Result<u64> back = s.seek(SeekFrom::start(*pos));
    VELA_IO_TRY(back);
  }
  return end;
}

}  // namespace vela::std::io

namespace vela::core::fmt {

Result Debug<::vela::std::io::SeekFrom>::fmt(const ::vela::std::io::SeekFrom& pos, Formatter& f) {
  using ::vela::std::io::SeekFrom;
  switch (pos.kind()) {
    case SeekFrom::Start:
      return f.debug_tuple("Start").field(pos.start_offset()).finish();
    case SeekFrom::End:
      return f.debug_tuple("End").field(pos.relative_offset()).finish();
    case SeekFrom::Current:
      break;
  }
  return f.debug_tuple("Current").field(pos.relative_offset()).finish();
}

}  // namespace vela::core::fmt
