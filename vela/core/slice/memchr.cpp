// Byte search with the zero-byte test: a word w holds a zero byte exactly when
// (w - 0x01..01) & ~w & 0x80..80 is not zero, so XOR with the byte repeated in every lane
// turns "holds x" into "holds zero".

#include "vela/core/slice/memchr.h"

#include <cstring>

#include "vela/core/str/simd/dispatch.h"

namespace vela::core::slice::memchr {

namespace {

constexpr u64 LO = 0x0101010101010101ull;
constexpr u64 HI = 0x8080808080808080ull;

inline u64 load_word(const u8* p) {
  u64 w;
  ::std::memcpy(&w, p, sizeof w);
  return w;
}

inline bool contains_zero_byte(u64 w) {
  return ((w - LO) & ~w & HI) != 0;
}

// Bytes from `p` to the next 8-byte aligned address.
inline usize bytes_to_alignment(const u8* p) {
  return (8 - (reinterpret_cast<uintptr_t>(p) & 7)) & 7;
}

}  // namespace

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
    const u64 repeated = LO * x;
    while (len - i >= 16) {
      u64 u = load_word(p + i) ^ repeated;
      u64 v = load_word(p + i + 8) ^ repeated;
      if (contains_zero_byte(u) || contains_zero_byte(v)) break;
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
  const u64 repeated = LO * x;
  while (end - head >= 16) {
    u64 u = load_word(p + end - 16) ^ repeated;
    u64 v = load_word(p + end - 8) ^ repeated;
    if (contains_zero_byte(u) || contains_zero_byte(v)) break;
    end -= 16;
  }
  for (; end > 0; --end)
    if (p[end - 1] == x) return end - 1;
  return None;
}

}  // namespace vela::core::slice::memchr
