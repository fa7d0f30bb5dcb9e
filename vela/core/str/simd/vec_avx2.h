// 32-byte vector operations over AVX2: the interface of vec_sse2.h, plus the 16-entry table
// lookup that the UTF-8 kernel classifies bytes with.
#pragma once

// Only files built with AVX2 enabled see the operations (elsewhere the header is empty, and
// a use of them fails to compile).
#if defined(__AVX2__)

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace vela::core::str::simd {
namespace {

struct Avx2 {
  using Reg = __m256i;
  using Cmp = __m256i;
  static constexpr ::std::size_t W = 32;

  static Reg load(const ::std::uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const Reg*>(p));
  }
  static Reg load_aligned(const ::std::uint8_t* p) {
    return _mm256_load_si256(reinterpret_cast<const Reg*>(p));
  }
  static Reg splat(::std::uint8_t b) { return _mm256_set1_epi8(static_cast<char>(b)); }
  static Reg zero() { return _mm256_setzero_si256(); }
  static Reg or_(Reg a, Reg b) { return _mm256_or_si256(a, b); }
  static Reg and_(Reg a, Reg b) { return _mm256_and_si256(a, b); }
  static Reg xor_(Reg a, Reg b) { return _mm256_xor_si256(a, b); }
  static Reg subs_u8(Reg a, Reg b) { return _mm256_subs_epu8(a, b); }
  static Reg sub_u8(Reg a, Reg b) { return _mm256_sub_epi8(a, b); }

  static Cmp eq(Reg a, Reg b) { return _mm256_cmpeq_epi8(a, b); }
  static Cmp lt_s8(Reg a, Reg b) { return _mm256_cmpgt_epi8(b, a); }
  static Cmp gt_s8(Reg a, Reg b) { return _mm256_cmpgt_epi8(a, b); }
  static Cmp cmp_or(Cmp a, Cmp b) { return _mm256_or_si256(a, b); }
  static Cmp cmp_and(Cmp a, Cmp b) { return _mm256_and_si256(a, b); }
  static bool cmp_any(Cmp c) { return !_mm256_testz_si256(c, c); }
  static ::std::uint64_t cmp_bits(Cmp c) {
    return static_cast<::std::uint32_t>(_mm256_movemask_epi8(c));
  }
  static Reg add_one_where(Reg acc, Cmp c) { return _mm256_sub_epi8(acc, c); }

  static bool any_high_bit(Reg x) { return _mm256_movemask_epi8(x) != 0; }
  static bool any_nonzero(Reg x) { return !_mm256_testz_si256(x, x); }
  static ::std::uint64_t nonzero_lanes(Reg x) {
    return ~static_cast<::std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, zero())));
  }

  template <int N>
  static Reg prev(Reg cur, Reg before) {
    // [high half of before, low half of cur], then a byte shift within each half.
    const Reg straddle = _mm256_permute2x128_si256(before, cur, 0x21);
    return _mm256_alignr_epi8(cur, straddle, 16 - N);
  }

  // A 16-byte table in every 16-byte half; `t` holds it four times over.
  static Reg table16(const ::std::uint8_t* t) { return load(t); }
  // Lane i becomes table[index lane i]; index lanes must be 0-15.
  static Reg lookup16(Reg table, Reg index) { return _mm256_shuffle_epi8(table, index); }
  // Every lane shifted right by 4 (its high nibble).
  static Reg high_nibbles(Reg x) { return _mm256_and_si256(_mm256_srli_epi16(x, 4), splat(0x0F)); }

  static ::std::uint64_t sum_bytes(Reg x) {
    const Reg s = _mm256_sad_epu8(x, zero());
    const __m128i h = _mm_add_epi64(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1));
    return static_cast<::std::uint64_t>(_mm_cvtsi128_si64(h)) +
           static_cast<::std::uint64_t>(_mm_extract_epi64(h, 1));
  }
};

}  // namespace
}  // namespace vela::core::str::simd

#endif
