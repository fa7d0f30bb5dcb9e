// 16-byte vector operations over SSE2, for the kernels built for the baseline processor.
//
// The kernels are written once over this small interface (vec_avx2.h and vec_avx512.h give
// the same operations on 32 and 64 bytes). A comparison yields a `Cmp`: a vector of all-ones
// and all-zero lanes here, a bit mask where the instruction set has mask registers.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace vela::core::str::simd {
namespace {

struct Sse2 {
  using Reg = __m128i;
  using Cmp = __m128i;
  static constexpr ::std::size_t W = 16;

  static Reg load(const ::std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const Reg*>(p));
  }
  static Reg load_aligned(const ::std::uint8_t* p) {
    return _mm_load_si128(reinterpret_cast<const Reg*>(p));
  }
  static Reg splat(::std::uint8_t b) { return _mm_set1_epi8(static_cast<char>(b)); }
  static Reg zero() { return _mm_setzero_si128(); }
  static Reg or_(Reg a, Reg b) { return _mm_or_si128(a, b); }
  static Reg and_(Reg a, Reg b) { return _mm_and_si128(a, b); }
  static Reg xor_(Reg a, Reg b) { return _mm_xor_si128(a, b); }
  // Lane-wise a - b, saturating at 0.
  static Reg subs_u8(Reg a, Reg b) { return _mm_subs_epu8(a, b); }
  static Reg sub_u8(Reg a, Reg b) { return _mm_sub_epi8(a, b); }

  static Cmp eq(Reg a, Reg b) { return _mm_cmpeq_epi8(a, b); }
  // Signed lane comparisons.
  static Cmp lt_s8(Reg a, Reg b) { return _mm_cmplt_epi8(a, b); }
  static Cmp gt_s8(Reg a, Reg b) { return _mm_cmpgt_epi8(a, b); }
  static Cmp cmp_or(Cmp a, Cmp b) { return _mm_or_si128(a, b); }
  static Cmp cmp_and(Cmp a, Cmp b) { return _mm_and_si128(a, b); }
  static bool cmp_any(Cmp c) { return _mm_movemask_epi8(c) != 0; }
  // Bit i set when lane i compared true.
  static ::std::uint64_t cmp_bits(Cmp c) { return static_cast<unsigned>(_mm_movemask_epi8(c)); }
  // `acc` with one added to each lane where the comparison held.
  static Reg add_one_where(Reg acc, Cmp c) { return _mm_sub_epi8(acc, c); }

  static bool any_high_bit(Reg x) { return _mm_movemask_epi8(x) != 0; }
  static bool any_nonzero(Reg x) { return _mm_movemask_epi8(_mm_cmpeq_epi8(x, zero())) != 0xFFFF; }
  // Bit i set when lane i is not zero.
  static ::std::uint64_t nonzero_lanes(Reg x) {
    return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, zero()))) & 0xFFFFu;
  }

  // The lanes of `cur` moved up by N, with the top N lanes of `before` below them: lane i holds
  // the byte N positions before lane i of `cur` in memory.
  template <int N>
  static Reg prev(Reg cur, Reg before) {
    return _mm_or_si128(_mm_slli_si128(cur, N), _mm_srli_si128(before, 16 - N));
  }

  // The sum of all lanes as unsigned bytes.
  static ::std::uint64_t sum_bytes(Reg x) {
    const Reg s = _mm_sad_epu8(x, zero());
    return static_cast<::std::uint64_t>(_mm_cvtsi128_si64(s)) +
           static_cast<::std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(s, s)));
  }
};

}  // namespace
}  // namespace vela::core::str::simd
