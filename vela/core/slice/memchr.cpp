// Byte search with the zero-byte test: XOR with the byte repeated in every lane turns "holds
// x" into "holds zero".

#include "vela/core/slice/memchr.h"

#include "vela/core/slice/word.h"

#include "vela/core/str/simd/dispatch.h"

namespace vela::core::slice::memchr {

using word::bytes_to_alignment;
using word::has_zero_byte;
using word::load;

Option<usize> memchr_aligned(u8 x, Slice<u8> text) {
  const u8* p = text.data();
  const usize len = text.len();
  if (const str::simd::Level level = str::simd::level(); level != str::simd::Level::Scalar) {
    const usize at = str::simd::kernels(level).find_byte(p, len, x);
    if (at == len) return None;
    return at;
  }
  usize head = bytes_to_alignment(p);
  if (head > len) head = len;
  usize i = 0;
  for (; i < head; ++i)
    if (p[i] == x) return i;
  if (len - i >= 16) {
    const u64 repeated = word::repeat(x);
    while (len - i >= 16) {
      u64 u = load(p + i) ^ repeated;
      u64 v = load(p + i + 8) ^ repeated;
      if (has_zero_byte(u) || has_zero_byte(v)) break;
      i += 16;
    }
  }
  for (; i < len; ++i)
    if (p[i] == x) return i;
  return None;
}

Option<usize> memrchr(u8 x, Slice<u8> text) {
  const u8* p = text.data();
  const usize len = text.len();
  if (const str::simd::Level level = str::simd::level(); level != str::simd::Level::Scalar) {
    const usize at = str::simd::kernels(level).rfind_byte(p, len, x);
    if (at == len) return None;
    return at;
  }
  // Head before the first aligned word, a body that is a whole number of word pairs, and
  // the unaligned tail.
  usize head = bytes_to_alignment(p);
  if (head > len) head = len;
  const usize tail = (len - head) % 16;
  usize end = len;
  for (; end > len - tail; --end)
    if (p[end - 1] == x) return end - 1;
  const u64 repeated = word::repeat(x);
  while (end - head >= 16) {
    u64 u = load(p + end - 16) ^ repeated;
    u64 v = load(p + end - 8) ^ repeated;
    if (has_zero_byte(u) || has_zero_byte(v)) break;
    end -= 16;
  }
  for (; end > 0; --end)
    if (p[end - 1] == x) return end - 1;
  return None;
}

}  // namespace vela::core::slice::memchr
