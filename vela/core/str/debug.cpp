// Debug of text and the lossy Debug of bytes.

#include "vela/core/str/debug.h"

#include "vela/core/char/escape.h"
#include "vela/core/fmt/builders.h"
#include "vela/core/fmt/formatter.h"
#include "vela/core/num/fmt_int.h"
#include "vela/core/slice/debug.h"
#include "vela/core/slice/word.h"
#include "vela/core/str/simd/dispatch.h"
#include "vela/core/str/validations.h"

namespace vela::core::fmt {

namespace {

// Whether any byte of the word needs a look: below 0x20, 0x7F and above, '\\' or '"'. The
// tests are exact for the word as a whole: a carry between lanes can only come from a lane
// that is itself flagged.
// With `single_quote`, the single quote needs a look too.
inline bool word_needs_attention(u64 w, bool single_quote) {
  using namespace slice::word;
  u64 below_space = bytes_below(w, 0x20);
  u64 high_or_del = bytes_del_or_high(w);
  u64 backslash = bytes_equal(w, '\\');
  u64 quote = bytes_equal(w, '"');
  u64 apostrophe = single_quote ? bytes_equal(w, '\'') : 0;
  return (below_space | high_or_del | backslash | quote | apostrophe) != 0;
}

inline bool byte_needs_attention(u8 b, bool single_quote) {
  return b < 0x20 || b > 0x7E || b == '\\' || b == '"' || (single_quote && b == '\'');
}

Result write_escape(const char_::EscapeDebug& e, Formatter& f) {
  return Display<char_::EscapeDebug>::fmt(e, f);
}

// Writes the valid text `s` with each character escaped by `args`; characters that stand for
// themselves are copied in runs.
Result write_escaped_text(Str s, char_::EscapeDebugExtArgs args, Formatter& f) {
  const u8* p = s.bytes();
  const usize len = s.len();
  usize run = 0;
  usize i = 0;
  const str::simd::Level level = str::simd::level();
  while (i < len) {
    // Skip plain ASCII with the vector scan, or a word at a time and then byte by byte.
    const bool sq = args.escape_single_quote;
    if (level != str::simd::Level::Scalar)
      i += str::simd::kernels(level).skip_plain(p + i, len - i, sq);
    while (i + 8 <= len && !word_needs_attention(slice::word::load(p + i), sq)) i += 8;
    while (i < len && !byte_needs_attention(p[i], sq)) ++i;
    if (i == len) break;
    usize clen;
    char32_t c = str::validations::decode_utf8(p + i, &clen);
    char_::EscapeDebug e = char_::methods::escape_debug_ext(c, args);
    if (!e.is_printable()) {
      VELA_FMT_TRY(f.write_str(s.unchecked_slice(run, i)));
      VELA_FMT_TRY(write_escape(e, f));
      run = i + clen;
    }
    i += clen;
  }
  return f.write_str(s.unchecked_from(run));
}

constexpr char UPPER_HEX[] = "0123456789ABCDEF";

}  // namespace

Result Debug<Str>::fmt(const Str& s, Formatter& f) {
  VELA_FMT_TRY(f.write_char(U'"'));
  VELA_FMT_TRY(write_escaped_text(s, {true, false, true}, f));
  return f.write_char(U'"');
}

Result Debug<str::lossy::Debug>::fmt(const str::lossy::Debug& d, Formatter& f) {
  VELA_FMT_TRY(f.write_char(U'"'));
  str::lossy::Utf8Chunks chunks(d.bytes);
  for (Option<str::lossy::Utf8Chunk> chunk = chunks.next(); chunk.is_some();
       chunk = chunks.next()) {
    VELA_FMT_TRY(write_escaped_text(chunk->valid(), char_::EscapeDebugExtArgs::all(), f));
    for (u8 b : chunk->invalid()) {
      const char esc[4] = {'\\', 'x', UPPER_HEX[b >> 4], UPPER_HEX[b & 0xF]};
      VELA_FMT_TRY(f.write_str(Str(esc, 4)));
    }
  }
  return f.write_char(U'"');
}

Result Debug<str::lossy::Utf8Chunk>::fmt(const str::lossy::Utf8Chunk& c, Formatter& f) {
  const Str valid = c.valid();
  const Slice<u8> invalid = c.invalid();
  return f.debug_struct_field2_finish("Utf8Chunk", "valid", valid, "invalid", invalid);
}

Result Debug<str::lossy::Utf8Chunks>::fmt(const str::lossy::Utf8Chunks& c, Formatter& f) {
  str::lossy::Debug source = c.debug();
  return f.debug_struct("Utf8Chunks").field("source", source).finish();
}

}  // namespace vela::core::fmt
