// Character counting, 8 bytes per word and 4 words per step, summing byte lanes once per
// 192 words.

#include "vela/core/str/count.h"

#include "vela/core/slice/word.h"

#include "vela/core/str/simd/dispatch.h"

namespace vela::core::str::count {

namespace {

using slice::word::LO;
using slice::word::load;
using slice::word::sum_bytes;

// 192 per-lane additions of 0 or 1 cannot overflow a byte lane.
constexpr usize CHUNK_WORDS = 192;

inline bool is_leading(u8 b) {
  return static_cast<i8>(b) >= -0x40;
}

// 1 in every byte lane whose byte is not a continuation byte (10xxxxxx): bit 7 clear, or
// bits 7 and 6 both set.
inline u64 leading_bytes(u64 w) {
  return ((~w >> 7) | (w >> 6)) & LO;
}

}  // namespace

usize char_count_general_case(const u8* bytes, usize len) {
  usize n = 0;
  for (usize i = 0; i < len; ++i) n += is_leading(bytes[i]);
  return n;
}

usize do_count_chars(Str s) {
  const u8* p = s.bytes();
  const usize len = s.len();
  const simd::Level level = simd::level();
  if (level != simd::Level::Scalar) return simd::kernels(level).count_chars(p, len);
  // Split into an unaligned head, a body of aligned words and a tail.
  const usize head = slice::word::bytes_to_alignment(p);
  if (head > len) return char_count_general_case(p, len);
  const usize words = (len - head) / 8;
  const usize tail = len - head - words * 8;
  if (words == 0) return char_count_general_case(p, len);

  usize total =
      char_count_general_case(p, head) + char_count_general_case(p + head + words * 8, tail);
  const u8* body = p + head;
  usize remaining = words;
  while (remaining > 0) {
    usize chunk = remaining < CHUNK_WORDS ? remaining : CHUNK_WORDS;
    u64 acc = 0;
    usize i = 0;
    for (; i + 4 <= chunk; i += 4) {
      acc += leading_bytes(load(body + 8 * i));
      acc += leading_bytes(load(body + 8 * (i + 1)));
      acc += leading_bytes(load(body + 8 * (i + 2)));
      acc += leading_bytes(load(body + 8 * (i + 3)));
    }
    for (; i < chunk; ++i) acc += leading_bytes(load(body + 8 * i));
    total += sum_bytes(acc);
    body += 8 * chunk;
    remaining -= chunk;
  }
  return total;
}

}  // namespace vela::core::str::count
