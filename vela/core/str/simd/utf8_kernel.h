// UTF-8 validation over vector blocks, written once for every vector width (vec_*.h).
//
// The input is taken 64 bytes per step. A step that is all ASCII costs one OR and one test.
// Otherwise every block is checked without branches: each byte is judged together with the
// three bytes before it (the previous block supplies them at block edges), and any lane that
// breaks the encoding leaves a non-zero bit in an error vector. A step whose error vector is
// not zero ends the vector walk: the kernel returns the start of the character in progress at
// the first lane that the checks flagged, and the plain walk locates the exact error from
// there. Every position before that lane passed its checks, so what precedes it is valid.
//
// Two checks judge a block. `LookupCheck` classifies byte pairs through three 16-entry tables
// indexed by nibbles (needs a byte shuffle: AVX2, AVX-512). `RangeCheck` reaches the same
// verdicts with comparisons only, for SSE2.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vela/core/str/simd/bits.h"

namespace vela::core::str::simd {
namespace {

// What a pair of bytes (the previous byte `a`, the current byte `b`) can be wrong with. Each
// table entry is the set of errors still possible given one nibble; a pair is wrong exactly
// when the three sets, for a's high nibble, a's low nibble and b's high nibble, share a bit.
namespace pair_error {
constexpr ::std::uint8_t TOO_SHORT = 1 << 0;       // a lead byte, then no continuation byte
constexpr ::std::uint8_t TOO_LONG = 1 << 1;        // ASCII, then a continuation byte
constexpr ::std::uint8_t OVERLONG_3 = 1 << 2;      // E0 80-9F
constexpr ::std::uint8_t TOO_LARGE = 1 << 3;       // F4 90-BF, F5-FF 90-BF
constexpr ::std::uint8_t SURROGATE = 1 << 4;       // ED A0-BF
constexpr ::std::uint8_t OVERLONG_2 = 1 << 5;      // C0-C1 80-BF
constexpr ::std::uint8_t TOO_LARGE_1000 = 1 << 6;  // F5-FF 80-8F
constexpr ::std::uint8_t OVERLONG_4 = 1 << 6;      // F0 80-8F (shares the bit: same b nibble)
constexpr ::std::uint8_t TWO_CONTS = 1 << 7;       // two continuation bytes: right only as the
                                                   // third or fourth byte of a sequence
// Errors that a's high nibble alone decides; every low-nibble entry keeps them.
constexpr ::std::uint8_t CARRY = TOO_SHORT | TOO_LONG | TWO_CONTS;

// By the high nibble of a.
constexpr ::std::uint8_t A_HIGH[16] = {
    TOO_LONG,
    TOO_LONG,
    TOO_LONG,
    TOO_LONG,
    TOO_LONG,
    TOO_LONG,
    TOO_LONG,
    TOO_LONG,
    TWO_CONTS,
    TWO_CONTS,
    TWO_CONTS,
    TWO_CONTS,
    TOO_SHORT | OVERLONG_2,                               // C
    TOO_SHORT,                                            // D
    TOO_SHORT | OVERLONG_3 | SURROGATE,                   // E
    TOO_SHORT | TOO_LARGE | TOO_LARGE_1000 | OVERLONG_4,  // F
};
// By the low nibble of a.
constexpr ::std::uint8_t A_LOW[16] = {
    CARRY | OVERLONG_3 | OVERLONG_2 | OVERLONG_4,  // 0: C0, E0, F0
    CARRY | OVERLONG_2,                            // 1: C1
    CARRY,
    CARRY,
    CARRY | TOO_LARGE,  // 4: F4
    CARRY | TOO_LARGE | TOO_LARGE_1000,
    CARRY | TOO_LARGE | TOO_LARGE_1000,
    CARRY | TOO_LARGE | TOO_LARGE_1000,
    CARRY | TOO_LARGE | TOO_LARGE_1000,
    CARRY | TOO_LARGE | TOO_LARGE_1000,
    CARRY | TOO_LARGE | TOO_LARGE_1000,
    CARRY | TOO_LARGE | TOO_LARGE_1000,
    CARRY | TOO_LARGE | TOO_LARGE_1000,
    CARRY | TOO_LARGE | TOO_LARGE_1000 | SURROGATE,  // D: ED
    CARRY | TOO_LARGE | TOO_LARGE_1000,
    CARRY | TOO_LARGE | TOO_LARGE_1000,
};
// By the high nibble of b.
constexpr ::std::uint8_t B_HIGH[16] = {
    TOO_SHORT,
    TOO_SHORT,
    TOO_SHORT,
    TOO_SHORT,
    TOO_SHORT,
    TOO_SHORT,
    TOO_SHORT,
    TOO_SHORT,
    TOO_LONG | OVERLONG_2 | TWO_CONTS | OVERLONG_3 | TOO_LARGE_1000 | OVERLONG_4,  // 8
    TOO_LONG | OVERLONG_2 | TWO_CONTS | OVERLONG_3 | TOO_LARGE,                    // 9
    TOO_LONG | OVERLONG_2 | TWO_CONTS | SURROGATE | TOO_LARGE,                     // A
    TOO_LONG | OVERLONG_2 | TWO_CONTS | SURROGATE | TOO_LARGE,                     // B
    TOO_SHORT,
    TOO_SHORT,
    TOO_SHORT,
    TOO_SHORT,
};

// A 16-entry table four times over, so that every 16-byte part of a vector register can be
// loaded with it.
struct Table64 {
  alignas(64)::std::uint8_t bytes[64];
};
constexpr Table64 repeat4(const ::std::uint8_t (&t)[16]) {
  Table64 r{};
  for (int i = 0; i < 64; ++i) r.bytes[i] = t[i % 16];
  return r;
}
constexpr Table64 A_HIGH_64 = repeat4(A_HIGH);
constexpr Table64 A_LOW_64 = repeat4(A_LOW);
constexpr Table64 B_HIGH_64 = repeat4(B_HIGH);
}  // namespace pair_error

// Lanes that must be continuation bytes as the third or fourth byte of a sequence: two bytes
// after a lead of E0 and up, or three after a lead of F0 and up. The top bit of each lane.
template <class V>
typename V::Reg third_or_fourth(typename V::Reg prev2, typename V::Reg prev3) {
  const typename V::Reg third = V::subs_u8(prev2, V::splat(0xE0 - 0x80));
  const typename V::Reg fourth = V::subs_u8(prev3, V::splat(0xF0 - 0x80));
  return V::and_(V::or_(third, fourth), V::splat(0x80));
}

template <class V>
struct LookupCheck {
  using Reg = typename V::Reg;
  Reg a_high = V::table16(pair_error::A_HIGH_64.bytes);
  Reg a_low = V::table16(pair_error::A_LOW_64.bytes);
  Reg b_high = V::table16(pair_error::B_HIGH_64.bytes);
  Reg low_nibble = V::splat(0x0F);

  // Non-zero lanes where `input` (preceded in memory by `before`) breaks the encoding.
  Reg errors(Reg input, Reg before) const {
    const Reg prev1 = V::template prev<1>(input, before);
    const Reg pair = V::and_(V::and_(V::lookup16(a_high, V::high_nibbles(prev1)),
                                     V::lookup16(a_low, V::and_(prev1, low_nibble))),
                             V::lookup16(b_high, V::high_nibbles(input)));
    // A pair of continuation bytes is right exactly where the sequence needs one.
    const Reg needed =
        third_or_fourth<V>(V::template prev<2>(input, before), V::template prev<3>(input, before));
    return V::xor_(needed, pair);
  }
};

template <class V>
struct RangeCheck {
  using Reg = typename V::Reg;

  // Non-zero lanes where `input` (preceded in memory by `before`) breaks the encoding. Signed
  // comparisons: bytes 80-BF are -128..-65, C0-FF are -64..-1.
  Reg errors(Reg input, Reg before) const {
    const Reg prev1 = V::template prev<1>(input, before);
    const Reg prev2 = V::template prev<2>(input, before);
    const Reg prev3 = V::template prev<3>(input, before);
    // A continuation byte exactly where a sequence needs one: after any lead byte, two after
    // a lead of E0 and up, three after a lead of F0 and up.
    const Reg is_cont = V::lt_s8(input, V::splat(0xC0));
    const Reg wanted =
        V::or_(V::or_(V::subs_u8(prev1, V::splat(0xBF)), V::subs_u8(prev2, V::splat(0xDF))),
               V::subs_u8(prev3, V::splat(0xEF)));
    Reg err = V::xor_(is_cont, V::gt_s8(wanted, V::zero()));
    // Bytes that never start a sequence: C0, C1 and F5-FF.
    err = V::or_(err, V::eq(V::and_(input, V::splat(0xFE)), V::splat(0xC0)));
    err = V::or_(err, V::subs_u8(input, V::splat(0xF4)));
    // The narrowed second byte after E0 (A0-BF), ED (80-9F), F0 (90-BF) and F4 (80-8F).
    err = V::or_(err, V::and_(V::eq(prev1, V::splat(0xE0)), V::lt_s8(input, V::splat(0xA0))));
    err = V::or_(err, V::and_(V::eq(prev1, V::splat(0xED)), V::gt_s8(input, V::splat(0x9F))));
    err = V::or_(err, V::and_(V::eq(prev1, V::splat(0xF0)), V::lt_s8(input, V::splat(0x90))));
    err = V::or_(err, V::and_(V::eq(prev1, V::splat(0xF4)), V::gt_s8(input, V::splat(0x8F))));
    return err;
  }
};

// Non-zero lanes where a block ends inside a sequence: a lead byte in the last lane, a lead of
// E0 and up in the last two, or of F0 and up in the last three.
template <class V>
typename V::Reg ends_inside_sequence(typename V::Reg last) {
  alignas(64) static constexpr ::std::uint8_t LIMITS[64] = {
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xEF, 0xDF, 0xBF};
  return V::subs_u8(last, V::load(LIMITS + 64 - V::W));
}

// The start of the character in progress at `pos`: back over continuation bytes to their lead
// byte (at most four bytes back), or `pos` itself after ASCII.
inline ::std::size_t character_start(const ::std::uint8_t* p, ::std::size_t pos) {
  ::std::size_t b = pos;
  while (b > 0 && pos - b < 4) {
    const ::std::uint8_t c = p[b - 1];
    if (c < 0x80) break;
    --b;
    if (c >= 0xC0) break;
  }
  return b;
}

constexpr ::std::size_t STEP = 64;

// One step of STEP bytes in blocks b[0..). `before` is the block preceding the step, `pending`
// non-zero when it ended inside a sequence; both are updated. Returns non-zero lanes where the
// step breaks the encoding.
template <class V, class Check>
inline typename V::Reg step_errors(const Check& check, const typename V::Reg* b,
                                   typename V::Reg& before, typename V::Reg& pending) {
  constexpr ::std::size_t N = STEP / V::W;
  typename V::Reg any = b[0];
  for (::std::size_t k = 1; k < N; ++k) any = V::or_(any, b[k]);
  if (!V::any_high_bit(any)) {
    // All ASCII: wrong only if the step before ended inside a sequence.
    const typename V::Reg err = pending;
    pending = V::zero();
    before = b[N - 1];
    return err;
  }
  typename V::Reg err = check.errors(b[0], before);
  for (::std::size_t k = 1; k < N; ++k) err = V::or_(err, check.errors(b[k], b[k - 1]));
  before = b[N - 1];
  pending = ends_inside_sequence<V>(b[N - 1]);
  return err;
}

// Where the plain walk takes over after a failed step of STEP bytes at `blocks` (offset `at`
// of p, or a padded copy of the last bytes), preceded by the block `before`: the start of the
// character in progress at the first lane the checks flag. A sequence cut short by the end of
// the input is flagged at the first padding byte, which is `len`. Kept out of line, so that the
// main loop keeps its blocks in registers.
template <class V, class Check>
[[gnu::noinline]] ::std::size_t restart_point(const Check& check, const ::std::uint8_t* blocks,
                                              typename V::Reg before, const ::std::uint8_t* p,
                                              ::std::size_t at, ::std::size_t len) {
  constexpr ::std::size_t N = STEP / V::W;
  ::std::size_t q = at;
  for (::std::size_t k = 0; k < N; ++k) {
    const typename V::Reg b = V::load(blocks + k * V::W);
    const ::std::uint64_t m = V::nonzero_lanes(check.errors(b, before));
    if (m != 0) {
      q = at + k * V::W + lowest_bit(m);
      break;
    }
    before = b;
  }
  return character_start(p, q < len ? q : len);
}

template <class V>
inline bool all_ascii(const typename V::Reg* b) {
  constexpr ::std::size_t N = STEP / V::W;
  typename V::Reg any = b[0];
  for (::std::size_t k = 1; k < N; ++k) any = V::or_(any, b[k]);
  return !V::any_high_bit(any);
}

template <class V, class Check>
::std::size_t utf8_valid_prefix(const ::std::uint8_t* p, ::std::size_t len) {
  constexpr ::std::size_t N = STEP / V::W;
  const Check check;
  // Before the input: as if ASCII.
  typename V::Reg before = V::zero();
  typename V::Reg pending = V::zero();
  typename V::Reg b[N];
  auto load = [&](const ::std::uint8_t* at) {
    for (::std::size_t k = 0; k < N; ++k) b[k] = V::load(at + k * V::W);
  };
  ::std::size_t i = 0;
  while (i + STEP <= len) {
    load(p + i);
    if (all_ascii<V>(b)) {
      if (V::any_nonzero(pending)) return restart_point<V>(check, p + i, before, p, i, len);
      pending = V::zero();
      // The rest of an ASCII run, one test per step.
      do {
        before = b[N - 1];
        i += STEP;
        if (i + STEP > len) break;
        load(p + i);
      } while (all_ascii<V>(b));
      if (i + STEP > len) break;
    }
    const typename V::Reg prior = before;
    if (V::any_nonzero(step_errors<V>(check, b, before, pending)))
      return restart_point<V>(check, p + i, prior, p, i, len);
    i += STEP;
  }
  if (i == len) return V::any_nonzero(pending) ? character_start(p, i) : len;
  // The last bytes, followed by zeros: a sequence cut short by the end meets a zero byte where
  // it needs a continuation byte, so no separate end test is needed.
  alignas(64)::std::uint8_t tail[STEP] = {};
  __builtin_memcpy(tail, p + i, len - i);
  load(tail);
  const typename V::Reg prior = before;
  if (V::any_nonzero(step_errors<V>(check, b, before, pending)))
    return restart_point<V>(check, tail, prior, p, i, len);
  return len;
}

}  // namespace
}  // namespace vela::core::str::simd
