// Byte scans over vector blocks, written once for every vector width (vec_*.h): character
// counting, forward and backward byte search, and the scan for the next byte that Debug of
// text must look at.
//
// The searches read one unaligned block at the start, then aligned blocks, four per step while
// there is room, and finish with one unaligned block that ends at the end of the input (its
// overlap with blocks already searched holds no match, so its first hit is the answer).
// Inputs shorter than a block are searched byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vela/core/str/simd/bits.h"

namespace vela::core::str::simd {
namespace {

template <class V>
::std::size_t bytes_to_alignment(const ::std::uint8_t* p) {
  return V::W - (reinterpret_cast<::std::uintptr_t>(p) & (V::W - 1));
}

// Forward scan for the first lane where `hit` holds.
template <class V, class Hit>
::std::size_t scan_forward(const ::std::uint8_t* p, ::std::size_t len, const Hit& hit) {
  constexpr ::std::size_t W = V::W;
  if (len < W) {
    for (::std::size_t i = 0; i < len; ++i)
      if (hit.byte(p[i])) return i;
    return len;
  }
  if (const ::std::uint64_t m = V::cmp_bits(hit(V::load(p)))) return lowest_bit(m);
  ::std::size_t i = bytes_to_alignment<V>(p);
  for (; i + 4 * W <= len; i += 4 * W) {
    const auto h0 = hit(V::load_aligned(p + i));
    const auto h1 = hit(V::load_aligned(p + i + W));
    const auto h2 = hit(V::load_aligned(p + i + 2 * W));
    const auto h3 = hit(V::load_aligned(p + i + 3 * W));
    if (V::cmp_any(V::cmp_or(V::cmp_or(h0, h1), V::cmp_or(h2, h3)))) {
      if (const ::std::uint64_t m = V::cmp_bits(h0)) return i + lowest_bit(m);
      if (const ::std::uint64_t m = V::cmp_bits(h1)) return i + W + lowest_bit(m);
      if (const ::std::uint64_t m = V::cmp_bits(h2)) return i + 2 * W + lowest_bit(m);
      return i + 3 * W + lowest_bit(V::cmp_bits(h3));
    }
  }
  for (; i + W <= len; i += W)
    if (const ::std::uint64_t m = V::cmp_bits(hit(V::load_aligned(p + i))))
      return i + lowest_bit(m);
  if (i < len) {
    if (const ::std::uint64_t m = V::cmp_bits(hit(V::load(p + len - W))))
      return len - W + lowest_bit(m);
  }
  return len;
}

// Backward scan for the last lane where `hit` holds; len when there is none.
template <class V, class Hit>
::std::size_t scan_backward(const ::std::uint8_t* p, ::std::size_t len, const Hit& hit) {
  constexpr ::std::size_t W = V::W;
  if (len < W) {
    for (::std::size_t i = len; i > 0; --i)
      if (hit.byte(p[i - 1])) return i - 1;
    return len;
  }
  if (const ::std::uint64_t m = V::cmp_bits(hit(V::load(p + len - W))))
    return len - W + highest_bit(m);
  // The aligned end at or below p + len, past p + len - W: everything from it on is searched.
  ::std::size_t end = len - (reinterpret_cast<::std::uintptr_t>(p + len) & (W - 1));
  for (; end >= 4 * W; end -= 4 * W) {
    const auto h3 = hit(V::load_aligned(p + end - W));
    const auto h2 = hit(V::load_aligned(p + end - 2 * W));
    const auto h1 = hit(V::load_aligned(p + end - 3 * W));
    const auto h0 = hit(V::load_aligned(p + end - 4 * W));
    if (V::cmp_any(V::cmp_or(V::cmp_or(h0, h1), V::cmp_or(h2, h3)))) {
      if (const ::std::uint64_t m = V::cmp_bits(h3)) return end - W + highest_bit(m);
      if (const ::std::uint64_t m = V::cmp_bits(h2)) return end - 2 * W + highest_bit(m);
      if (const ::std::uint64_t m = V::cmp_bits(h1)) return end - 3 * W + highest_bit(m);
      return end - 4 * W + highest_bit(V::cmp_bits(h0));
    }
  }
  for (; end >= W; end -= W)
    if (const ::std::uint64_t m = V::cmp_bits(hit(V::load_aligned(p + end - W))))
      return end - W + highest_bit(m);
  if (end > 0) {
    if (const ::std::uint64_t m = V::cmp_bits(hit(V::load(p)))) return highest_bit(m);
  }
  return len;
}

template <class V>
struct ByteHit {
  typename V::Reg needle;
  ::std::uint8_t x;
  explicit ByteHit(::std::uint8_t b) : needle(V::splat(b)), x(b) {}
  typename V::Cmp operator()(typename V::Reg v) const { return V::eq(v, needle); }
  bool byte(::std::uint8_t b) const { return b == x; }
};

// Bytes Debug of text must look at: below 20h and from 80h up (one signed comparison), 7Fh,
// the backslash, the double quote, and the single quote when it is escaped.
template <class V, bool SingleQuote>
struct AttentionHit {
  typename V::Reg space = V::splat(0x20);
  typename V::Reg del = V::splat(0x7F);
  typename V::Reg backslash = V::splat('\\');
  typename V::Reg quote = V::splat('"');
  typename V::Reg apostrophe = V::splat('\'');
  typename V::Cmp operator()(typename V::Reg v) const {
    auto h = V::cmp_or(V::cmp_or(V::lt_s8(v, space), V::eq(v, del)),
                       V::cmp_or(V::eq(v, backslash), V::eq(v, quote)));
    if constexpr (SingleQuote) h = V::cmp_or(h, V::eq(v, apostrophe));
    return h;
  }
  bool byte(::std::uint8_t b) const {
    return b < 0x20 || b > 0x7E || b == '\\' || b == '"' || (SingleQuote && b == '\'');
  }
};

template <class V>
::std::size_t find_byte(const ::std::uint8_t* p, ::std::size_t len, ::std::uint8_t x) {
  return scan_forward<V>(p, len, ByteHit<V>(x));
}

template <class V>
::std::size_t rfind_byte(const ::std::uint8_t* p, ::std::size_t len, ::std::uint8_t x) {
  return scan_backward<V>(p, len, ByteHit<V>(x));
}

template <class V>
::std::size_t skip_plain(const ::std::uint8_t* p, ::std::size_t len, bool single_quote) {
  return single_quote ? scan_forward<V>(p, len, AttentionHit<V, true>())
                      : scan_forward<V>(p, len, AttentionHit<V, false>());
}

// Continuation bytes (80-BF) are the lanes below C0 as signed bytes; each adds one to its
// byte counter, and counters are summed before they can wrap (255 additions).
template <class V>
::std::size_t count_chars(const ::std::uint8_t* p, ::std::size_t len) {
  constexpr ::std::size_t W = V::W;
  constexpr ::std::size_t ROUNDS = 63;  // 4 blocks per round: 252 additions per counter
  const typename V::Reg c0 = V::splat(0xC0);
  ::std::size_t continuation = 0;
  ::std::size_t i = 0;
  while (i + 4 * W <= len) {
    typename V::Reg acc = V::zero();
    for (::std::size_t r = 0; r < ROUNDS && i + 4 * W <= len; ++r, i += 4 * W) {
      acc = V::add_one_where(acc, V::lt_s8(V::load(p + i), c0));
      acc = V::add_one_where(acc, V::lt_s8(V::load(p + i + W), c0));
      acc = V::add_one_where(acc, V::lt_s8(V::load(p + i + 2 * W), c0));
      acc = V::add_one_where(acc, V::lt_s8(V::load(p + i + 3 * W), c0));
    }
    continuation += V::sum_bytes(acc);
  }
  for (; i + W <= len; i += W)
    continuation += V::sum_bytes(V::add_one_where(V::zero(), V::lt_s8(V::load(p + i), c0)));
  if (i < len) {
    // The last bytes, padded with zeros, which are not continuation bytes.
    alignas(64)::std::uint8_t tail[64] = {};
    __builtin_memcpy(tail, p + i, len - i);
    continuation += V::sum_bytes(V::add_one_where(V::zero(), V::lt_s8(V::load(tail), c0)));
  }
  return len - continuation;
}

}  // namespace
}  // namespace vela::core::str::simd
