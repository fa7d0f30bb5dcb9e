// Utf8Chunks: splits bytes into runs of valid UTF-8, each followed by one broken sequence.
#pragma once

#include "vela/core/option/option.h"
#include "vela/core/str/str.h"
#include "vela/slice.h"
#include "vela/types.h"

namespace vela::core::str::lossy {

// A valid text (possibly empty) followed by the bytes of one broken sequence (0 to 3 bytes;
// empty only for the last chunk of the input).
class Utf8Chunk {
 public:
  constexpr Utf8Chunk(Str valid, Slice<u8> invalid) : valid_(valid), invalid_(invalid) {}
  constexpr Str valid() const { return valid_; }
  constexpr Slice<u8> invalid() const { return invalid_; }

 private:
  Str valid_;
  Slice<u8> invalid_;
};

// Shows bytes as a quoted text: valid characters as Debug of text shows them, every byte of a
// broken sequence as \xHH.
struct Debug {
  Slice<u8> bytes;
};

class Utf8Chunks {
 public:
  constexpr explicit Utf8Chunks(Slice<u8> bytes) : source_(bytes) {}

  // The next chunk, or nothing once the input is used up.
  Option<Utf8Chunk> next();

  // The part of the input not yet split.
  constexpr Slice<u8> source() const { return source_; }
  // The lossy Debug view of the rest of the input.
  constexpr Debug debug() const { return Debug{source_}; }

  // Range-for support: `for (Utf8Chunk c : Utf8Chunks(bytes))`.
  class Iter {
   public:
    explicit Iter(Utf8Chunks* chunks) : chunks_(chunks) { advance(); }
    Iter() = default;
    const Utf8Chunk& operator*() const { return *current_; }
    Iter& operator++() {
      advance();
      return *this;
    }
    friend bool operator==(const Iter& a, const Iter& b) {
      return a.current_.is_none() && b.current_.is_none();
    }

   private:
    void advance() { current_ = chunks_->next(); }
    Utf8Chunks* chunks_ = nullptr;
    Option<Utf8Chunk> current_;
  };
  Iter begin() { return Iter(this); }
  Iter end() { return Iter(); }

 private:
  Slice<u8> source_;
};

}  // namespace vela::core::str::lossy

namespace vela::core::str {
using lossy::Utf8Chunk;
using lossy::Utf8Chunks;
}  // namespace vela::core::str
