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

// Writes into the spare capacity of a byte vector, growing it by the vector's rule when the
// next write does not fit; `finish` sets the length.
class Cursor {
 public:
  explicit Cursor(vec::Vec<u8>& v) : v_(v), p_(v.data() + v.len()), end_(v.data() + v.capacity()) {}

  // Room for n more bytes.
  void room(usize n) {
    if (__builtin_expect(static_cast<usize>(end_ - p_) < n, 0)) grow(n);
  }
  void put1(u8 b) { *p_++ = b; }
  void put2(u32 c) {
    p_[0] = static_cast<u8>(0xC0 | (c >> 6));
    p_[1] = static_cast<u8>(0x80 | (c & 0x3F));
    p_ += 2;
  }
  void put(char32_t c) { p_ += core::char_::encode_utf8(c, reinterpret_cast<char*>(p_)); }
  void finish() { v_.set_len(static_cast<usize>(p_ - v_.data())); }

 private:
  __attribute__((noinline)) void grow(usize n) {
    finish();
    v_.reserve(n);
    p_ = v_.data() + v_.len();
    end_ = v_.data() + v_.capacity();
  }

  vec::Vec<u8>& v_;
  u8* p_;
  u8* end_;
};

void put_mapping(Cursor& out, const ud::conversions::CaseChars& m) {
  out.room(12);
  out.put(m.chars[0]);
  if (m.chars[1] != 0) {
    out.put(m.chars[1]);
    if (m.chars[2] != 0) out.put(m.chars[2]);
  }
}

constexpr char32_t CAPITAL_SIGMA = U'\u03A3';

// The conversion loop: ASCII by the case bit, two-byte characters whose mapping is again a
// two-byte character straight from the direct table, everything else through the full
// mapping of the character (with the final-sigma rule when lowercasing).
template <bool Lower>
string::String convert(Str s) {
  string::String result = string::String::with_capacity(s.len());
  constexpr u64 (*convert_word)(u64) = Lower ? lower_word : upper_word;
  usize i = convert_ascii_blocks<convert_word>(s, result);
  const u8* p = s.bytes();
  const usize n = s.len();
  const u16* direct = Lower ? ud::conversions::LOWERCASE_DIRECT : ud::conversions::UPPERCASE_DIRECT;
  Cursor out(result.as_mut_vec());
  while (i < n) {
    u32 b = p[i];
    if (b < 0x80) {
      out.room(1);
      bool flip = Lower ? (b - 'A' < 26) : (b - 'a' < 26);
      out.put1(static_cast<u8>(flip ? b ^ 0x20 : b));
      i += 1;
      continue;
    }
    if (b < 0xE0) {
      // Valid UTF-8: a lead byte below 0xE0 starts a two-byte character in U+0080-U+07FF,
      // all of which the direct table holds.
      u32 c = ((b & 0x1F) << 6) | (p[i + 1] & 0x3F);
      u32 m = direct[c - ud::conversions::DIRECT_RANGE0_START];
      if (m - 0x80 < 0x780 && (!Lower || c != CAPITAL_SIGMA)) {
        out.room(2);
        out.put2(m);
        i += 2;
        continue;
      }
    }
    usize at = i;
    char32_t c = decode_forward(p, i);
    if (Lower && c == CAPITAL_SIGMA) {
      out.room(2);
      out.put2(sigma_is_word_final(s, at) ? 0x3C2 : 0x3C3);
    } else {
      put_mapping(out, Lower ? ud::conversions::to_lower(c) : ud::conversions::to_upper(c));
    }
  }
  out.finish();
  return result;
}

}  // namespace

string::String to_lowercase(Str s) {
  return convert<true>(s);
}

string::String to_uppercase(Str s) {
  return convert<false>(s);
}

}  // namespace vela::alloc::str
