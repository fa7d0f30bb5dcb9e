// io::Seek: streams with a position that can be moved, and SeekFrom, where a seek counts from.
//
//   io::Result<u64> at = file.seek(io::SeekFrom::end(-16));   // 16 bytes before the end
//   io::Result<u64> len = file.stream_len();                  // the position is kept
//
// `seek` is the one required operation; the others are defined through it and a stream with a
// cheaper way (a file knows its length from its metadata) overrides them.
#pragma once

#include "vela/core/fmt/formatter.h"
#include "vela/std/io/error.h"
#include "vela/types.h"

namespace vela::std::io {

// A position to seek to: an offset from the start (unsigned), from the end or from the
// current position (signed; seeking before byte 0 is an error of the stream).
class SeekFrom {
 public:
  enum Kind : u8 { Start, End, Current };

  static constexpr SeekFrom start(u64 offset) { return SeekFrom(Start, offset); }
  static constexpr SeekFrom end(i64 offset) { return SeekFrom(End, static_cast<u64>(offset)); }
  static constexpr SeekFrom current(i64 offset) {
    return SeekFrom(Current, static_cast<u64>(offset));
  }

  constexpr Kind kind() const { return kind_; }
  // The offset of a Start position.
  constexpr u64 start_offset() const { return offset_; }
  // The offset of an End or Current position.
  constexpr i64 relative_offset() const { return static_cast<i64>(offset_); }
  // The same 64 bits whatever the kind, as lseek takes them.
  constexpr u64 raw_offset() const { return offset_; }

  friend constexpr bool operator==(const SeekFrom&, const SeekFrom&) = default;

 private:
  constexpr SeekFrom(Kind kind, u64 offset) : kind_(kind), offset_(offset) {}
  Kind kind_;
  u64 offset_;
};

class Seek {
 public:
  virtual ~Seek() noexcept(false) = default;

  // Moves the position and returns the new one, counted from the start.
  virtual Result<u64> seek(SeekFrom pos) = 0;

  // Back to the start.
  virtual Result<Unit> rewind();
  // The length of the stream, leaving the position where it was: the current position, the
  // end, and back unless the two are the same.
  virtual Result<u64> stream_len();
  // The current position (a seek by 0 from it).
  virtual Result<u64> stream_position();
  // Moves by `offset` from the current position without reporting where that is.
  virtual Result<Unit> seek_relative(i64 offset);
};

// The general form of stream_len, for overrides that fall back to it.
Result<u64> default_stream_len(Seek& s);

}  // namespace vela::std::io

namespace vela::core::fmt {
// Start(10), End(-3), Current(0)
template <>
struct Debug<::vela::std::io::SeekFrom> {
  static Result fmt(const ::vela::std::io::SeekFrom& pos, Formatter& f);
};
}  // namespace vela::core::fmt
