// 64-byte vector operations over AVX-512 (F and BW): the interface of vec_avx2.h, with
// comparisons producing mask registers.
#pragma once

// Only files built with AVX-512 F and BW enabled see the operations (elsewhere the header is empty,
// and a use of them fails to compile).
#if defined(__AVX512F__) && defined(__AVX512BW__)

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace vela::core::str::simd {
namespace {

struct Avx512 {
  using Reg = __m512i;
  using Cmp = __mmask64;
  static constexpr ::std::size_t W = 64;

  static Reg load(const ::std::uint8_t* p) { return _mm512_loadu_si512(p); }
  static Reg load_aligned(const ::std::uint8_t* p) { return _mm512_load_si512(p); }
  static Reg splat(::std::uint8_t b) { return _mm512_set1_epi8(static_cast<char>(b)); }
  static Reg zero() { return _mm512_setzero_si512(); }
  static Reg or_(Reg a, Reg b) { return _mm512_or_si512(a, b); }
  static Reg and_(Reg a, Reg b) { return _mm512_and_si512(a, b); }
  static Reg xor_(Reg a, Reg b) { return _mm512_xor_si512(a, b); }
  static Reg subs_u8(Reg a, Reg b) { return _mm512_subs_epu8(a, b); }
  static Reg sub_u8(Reg a, Reg b) { return _mm512_sub_epi8(a, b); }

  static Cmp eq(Reg a, Reg b) { return _mm512_cmpeq_epi8_mask(a, b); }
  static Cmp lt_s8(Reg a, Reg b) { return _mm512_cmplt_epi8_mask(a, b); }
  static Cmp gt_s8(Reg a, Reg b) { return _mm512_cmpgt_epi8_mask(a, b); }
  static Cmp cmp_or(Cmp a, Cmp b) { return a | b; }
  static Cmp cmp_and(Cmp a, Cmp b) { return a & b; }
  static bool cmp_any(Cmp c) { return c != 0; }
  static ::std::uint64_t cmp_bits(Cmp c) { return c; }
  static Reg add_one_where(Reg acc, Cmp c) {
    return _mm512_mask_add_epi8(acc, c, acc, _mm512_set1_epi8(1));
  }

  static bool any_high_bit(Reg x) { return _mm512_movepi8_mask(x) != 0; }
  static bool any_nonzero(Reg x) { return _mm512_test_epi8_mask(x, x) != 0; }
  static ::std::uint64_t nonzero_lanes(Reg x) { return _mm512_test_epi8_mask(x, x); }

  template <int N>
  static Reg prev(Reg cur, Reg before) {
    // Each 16-byte quarter next to the quarter below it (the lowest next to the top quarter
    // of before), then a byte shift within each quarter.
    // (The zero-masked form, as the plain one trips GCC 12's uninitialized-value warning
    // inside its own header.)
    const Reg straddle = _mm512_maskz_alignr_epi32(0xFFFF, cur, before, 12);
    return _mm512_alignr_epi8(cur, straddle, 16 - N);
  }

  // `t` holds the 16-byte table four times over.
  static Reg table16(const ::std::uint8_t* t) { return load(t); }
  static Reg lookup16(Reg table, Reg index) { return _mm512_shuffle_epi8(table, index); }
  static Reg high_nibbles(Reg x) { return _mm512_and_si512(_mm512_srli_epi16(x, 4), splat(0x0F)); }

  static ::std::uint64_t sum_bytes(Reg x) {
    alignas(64)::std::uint64_t lanes[8];
    _mm512_store_si512(lanes, _mm512_sad_epu8(x, zero()));
    return lanes[0] + lanes[1] + lanes[2] + lanes[3] + lanes[4] + lanes[5] + lanes[6] + lanes[7];
  }
};

}  // namespace
}  // namespace vela::core::str::simd

#endif
