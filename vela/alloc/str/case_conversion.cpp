#include "vela/alloc/str/case_conversion.h"

#include "vela/core/slice/word.h"
#include "vela/core/unicode/unicode_data.h"
#include "vela/types.h"

namespace vela::alloc::str {

namespace {

namespace ud = core::unicode::unicode_data;

using core::slice::word::ascii_bytes_in_range;
constexpr usize BLOCK = 16;

// Bit 7 is 0x80 and the case bit 0x20: shifting the mask right by two moves one onto the other.
constexpr u64 lower_word(u64 w) {
  return w | (ascii_bytes_in_range(w, 'A', 'Z') >> 2);
}
constexpr u64 upper_word(u64 w) {
  return w & ~(ascii_bytes_in_range(w, 'a', 'z') >> 2);
}

// Converts the leading whole 16-byte blocks of `s` that are all ASCII; returns the number of
// bytes done.
template <u64 (*Convert)(u64)>
usize convert_ascii_blocks(Str s, string::String& out) {
  const u8* bytes = s.bytes();
  usize done = 0;
  while (s.len() - done >= BLOCK) {
    u64 w0 = core::slice::word::load(bytes + done);
    u64 w1 = core::slice::word::load(bytes + done + 8);
    if (!core::slice::word::is_ascii(w0 | w1)) break;
    u8 converted[BLOCK];
    core::slice::word::store(converted, Convert(w0));
    core::slice::word::store(converted + 8, Convert(w1));
    out.as_mut_vec().extend_from_slice(Slice<u8>(converted, BLOCK));
    done += BLOCK;
  }
  return done;
}

// Decodes the character that starts at byte `i` of valid UTF-8 and advances `i` past it.
char32_t decode_forward(const u8* p, usize& i) {
  u32 b = p[i];
  if (b < 0x80) {
    i += 1;
    return b;
  }
  if (b < 0xE0) {
    char32_t c = ((b & 0x1F) << 6) | (p[i + 1] & 0x3F);
    i += 2;
    return c;
  }
  if (b < 0xF0) {
    char32_t c = ((b & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F);
    i += 3;
    return c;
  }
  char32_t c =
      ((b & 0x07) << 18) | ((p[i + 1] & 0x3F) << 12) | ((p[i + 2] & 0x3F) << 6) | (p[i + 3] & 0x3F);
  i += 4;
  return c;
}

// Decodes the character that ends at byte `i` (exclusive) of valid UTF-8 and moves `i` to its
// start.
char32_t decode_backward(const u8* p, usize& i) {
  usize start = i - 1;
  while ((p[start] & 0xC0) == 0x80) --start;
  usize j = start;
  char32_t c = decode_forward(p, j);
  i = start;
  return c;
}

// Whether a capital sigma occupying bytes [at, at + 2) of `s` ends a word.
bool sigma_is_word_final(Str s, usize at) {
  const u8* p = s.bytes();
  bool cased_before = false;
  for (usize i = at; i > 0;) {
    char32_t c = decode_backward(p, i);
    if (!ud::case_ignorable::lookup(c)) {
      cased_before = ud::cased::lookup(c);
      break;
    }
  }
  if (!cased_before) return false;
  for (usize i = at + 2; i < s.len();) {
    char32_t c = decode_forward(p, i);
    if (!ud::case_ignorable::lookup(c)) return !ud::cased::lookup(c);
  }
  return true;
}

void push_mapping(string::String& out, const ud::conversions::CaseChars& m) {
  out.push(m.chars[0]);
  if (m.chars[1] != 0) {
    out.push(m.chars[1]);
    if (m.chars[2] != 0) out.push(m.chars[2]);
  }
}

}  // namespace

string::String to_lowercase(Str s) {
  string::String out = string::String::with_capacity(s.len());
  usize i = convert_ascii_blocks<lower_word>(s, out);
  const u8* p = s.bytes();
  while (i < s.len()) {
    usize at = i;
    char32_t c = decode_forward(p, i);
    if (c == U'\u03A3') {
      out.push(sigma_is_word_final(s, at) ? U'\u03C2' : U'\u03C3');
    } else {
      push_mapping(out, ud::conversions::to_lower(c));
    }
  }
  return out;
}

string::String to_uppercase(Str s) {
  string::String out = string::String::with_capacity(s.len());
  usize i = convert_ascii_blocks<upper_word>(s, out);
  const u8* p = s.bytes();
  while (i < s.len()) {
    push_mapping(out, ud::conversions::to_upper(decode_forward(p, i)));
  }
  return out;
}

}  // namespace vela::alloc::str
