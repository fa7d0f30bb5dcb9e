// The character searcher: byte search for the final byte of the character's encoding.

#include "vela/core/str/pattern/char_searcher.h"

#include <cstring>

#include "vela/core/slice/memchr.h"

namespace vela::core::str::pattern {

using slice::memchr::memchr;
using slice::memchr::memrchr;

// Encodes the needle once, so that the match searches can compare raw bytes while the stepping
// methods compare decoded characters.
CharSearcher::CharSearcher(Str haystack, char32_t needle)
    : haystack_(haystack), finger_(0), finger_back_(haystack.len()), needle_(needle) {
  utf8_size_ = static_cast<u8>(validations::encode_utf8(needle, utf8_encoded_));
}

SearchStep CharSearcher::next() {
  if (finger_ >= finger_back_) return SearchStep::done();
  const usize start = finger_;
  usize len;
  char32_t c = validations::decode_utf8(haystack_.bytes() + start, &len);
  finger_ += len;
  return c == needle_ ? SearchStep::match(start, finger_) : SearchStep::reject(start, finger_);
}

SearchStep CharSearcher::next_back() {
  if (finger_back_ <= finger_) return SearchStep::done();
  const usize end = finger_back_;
  usize len;
  // finger_ is passed as the lower bound, so decoding backwards stays out of the part already
  // taken by the front walk.
  char32_t c =
      validations::decode_utf8_before(haystack_.bytes() + finger_, haystack_.bytes() + end, &len);
  finger_back_ -= len;
  return c == needle_ ? SearchStep::match(finger_back_, end)
                      : SearchStep::reject(finger_back_, end);
}

// Looks for the needle's last byte and then compares the whole encoding. Searching "©é" (C2 A9 C3
// A9) for "é", the hit at 1 fails because C2 differs from C3; the hit at 3 gives the range 2 to 4.
Option<MatchRange> CharSearcher::next_match() {
  const u8* h = haystack_.bytes();
  const u8 last = utf8_encoded_[utf8_size_ - 1];
  while (finger_ < finger_back_) {
    Option<usize> hit = memchr(last, Slice<u8>(h + finger_, finger_back_ - finger_));
    if (hit.is_none()) break;
    // Moves past the hit even if the comparison fails, so each round makes progress.
    finger_ += *hit + 1;
    // The encoding ends at the hit; since the haystack is valid UTF-8 and finger_ was on a
    // boundary, equal bytes there are a whole character, never the tail of another one.
    if (finger_ >= utf8_size_) {
      const usize found = finger_ - utf8_size_;
      if (::std::memcmp(h + found, utf8_encoded_, utf8_size_) == 0)
        return MatchRange{found, finger_};
    }
  }
  // A failed hit can leave finger_ inside a character. Closing the gap between the two ends makes
  // every later step report done.
  finger_ = finger_back_;
  return None;
}

Option<MatchRange> CharSearcher::next_match_back() {
  const u8* h = haystack_.bytes();
  const u8 last = utf8_encoded_[utf8_size_ - 1];
  while (finger_back_ > finger_) {
    Option<usize> hit = memrchr(last, Slice<u8>(h + finger_, finger_back_ - finger_));
    if (hit.is_none()) break;
    const usize index = finger_ + *hit;
    const usize shift = utf8_size_ - 1u;
    // The needle's first byte must not lie before finger_; testing this first also keeps the
    // subtraction below from wrapping.
    if (index >= finger_ + shift) {
      const usize found = index - shift;
      if (::std::memcmp(h + found, utf8_encoded_, utf8_size_) == 0) {
        // The back end moves to the start of the match, a character boundary from which
        // next_back() can continue.
        finger_back_ = found;
        return MatchRange{found, found + utf8_size_};
      }
    }
    // Excludes the rejected hit, which memrchr would otherwise find again forever.
    finger_back_ = index;
  }
  finger_back_ = finger_;
  return None;
}

// Steps character by character, since the byte search can only locate matches. Matches passed on
// the way are consumed.
Option<MatchRange> CharSearcher::next_reject() {
  for (;;) {
    SearchStep s = next();
    if (s.is_reject()) return s.range();
    if (s.is_done()) return None;
  }
}

Option<MatchRange> CharSearcher::next_reject_back() {
  for (;;) {
    SearchStep s = next_back();
    if (s.is_reject()) return s.range();
    if (s.is_done()) return None;
  }
}

}  // namespace vela::core::str::pattern
