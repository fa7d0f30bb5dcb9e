// Containment by two byte probes per position: 16 positions at a time, the first needle
// byte is compared at i and a second, differing needle byte at i + offset; only positions
// where both agree are verified in full.

#include "vela/core/str/pattern/simd_contains.h"

#include <emmintrin.h>

#include <cstring>

namespace vela::core::str::pattern {

namespace {

// The second probe: index 1 for a two-byte needle, else the highest of the last four indexes
// whose byte differs from the first byte; 0 means there is none.
usize second_probe_offset(const u8* x, usize n) {
  if (n == 2) return 1;
  const usize lowest = n >= 4 ? n - 4 : 0;
  for (usize i = n - 1;; --i) {
    if (x[i] != x[0]) return i;
    if (i == lowest) return 0;
  }
}

struct Probe {
  const u8* h;
  const u8* x;
  usize n;
  usize offset;
  __m128i first;
  __m128i second;

  // Byte j set: position i + j agrees with the needle at both probes.
  __m128i agree(usize i) const {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i + offset));
    return _mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, second));
  }
  // Bit j set: position i + j agrees with the needle at both probes.
  unsigned candidates(usize i) const { return static_cast<unsigned>(_mm_movemask_epi8(agree(i))); }
  // Whether any of the 64 positions from i agrees at both probes.
  bool any_candidate_in_64(usize i) const {
    __m128i any = _mm_or_si128(_mm_or_si128(agree(i), agree(i + 16)),
                               _mm_or_si128(agree(i + 32), agree(i + 48)));
    return _mm_movemask_epi8(any) != 0;
  }
  // Whether one of the candidate positions of the block at i starts a match.
  bool verify(usize i, unsigned mask) const {
    while (mask != 0) {
      unsigned j = static_cast<unsigned>(__builtin_ctz(mask));
      if (::std::memcmp(h + i + j + 1, x + 1, n - 1) == 0) return true;
      mask &= mask - 1;
    }
    return false;
  }
  bool block(usize i) const {
    unsigned mask = candidates(i);
    return mask != 0 && verify(i, mask);
  }
};

}  // namespace

Option<bool> simd_contains(Str needle, Str haystack) {
  const u8* x = needle.bytes();
  const usize n = needle.len();
  const u8* h = haystack.bytes();
  const usize hlen = haystack.len();

  const usize offset = second_probe_offset(x, n);
  if (offset == 0) return None;

  if (hlen < 16 + n - 1) {
    for (usize j = 0; j + n <= hlen; ++j)
      if (::std::memcmp(h + j, x, n) == 0) return true;
    return false;
  }

  const Probe probe{h,
                    x,
                    n,
                    offset,
                    _mm_set1_epi8(static_cast<char>(x[0])),
                    _mm_set1_epi8(static_cast<char>(x[offset]))};
  usize i = 0;
  while (i + n - 1 + 64 < hlen) {
    // Four blocks before one branch; their candidates are looked at only when there are any.
    if (probe.any_candidate_in_64(i)) {
      if (probe.block(i) || probe.block(i + 16) || probe.block(i + 32) || probe.block(i + 48))
        return true;
    }
    i += 64;
  }
  while (i + n - 1 + 16 < hlen) {
    if (probe.block(i)) return true;
    i += 16;
  }
  // One last block that ends exactly at the end of the haystack covers what is left.
  return probe.block(hlen - (n - 1) - 16);
}

SimdFind simd_find(const u8* x, usize n, const u8* h, usize hlen) {
  using Kind = SimdFind::Kind;
  if (hlen < n) return {Kind::NotFound, 0};
  const usize offset = second_probe_offset(x, n);
  if (offset == 0) return {Kind::Declined, 0};

  if (hlen < 16 + n - 1) {
    for (usize j = 0; j + n <= hlen; ++j)
      if (::std::memcmp(h + j, x, n) == 0) return {Kind::Found, j};
    return {Kind::NotFound, 0};
  }

  const Probe probe{h,
                    x,
                    n,
                    offset,
                    _mm_set1_epi8(static_cast<char>(x[0])),
                    _mm_set1_epi8(static_cast<char>(x[offset]))};
  // Verification is allowed about as many byte comparisons as positions scanned (plus a
  // start-up allowance); past that the input is adversarial for the probes and the two-way
  // searcher, linear whatever the input, finishes the search.
  usize verified = 0;
  auto over_budget = [&](usize i) { return verified > i + 4 * SIMD_FIND_MAX_NEEDLE; };
  auto check = [&](usize i, unsigned mask, usize* found) {
    while (mask != 0) {
      unsigned j = static_cast<unsigned>(__builtin_ctz(mask));
      verified += n;
      if (::std::memcmp(h + i + j + 1, x + 1, n - 1) == 0) {
        *found = i + j;
        return true;
      }
      mask &= mask - 1;
    }
    return false;
  };
  usize found;
  usize i = 0;
  while (i + n - 1 + 64 < hlen) {
    if (probe.any_candidate_in_64(i)) {
      if (over_budget(i)) return {Kind::Declined, i};
      if (check(i, probe.candidates(i), &found) ||
          check(i + 16, probe.candidates(i + 16), &found) ||
          check(i + 32, probe.candidates(i + 32), &found) ||
          check(i + 48, probe.candidates(i + 48), &found))
        return {Kind::Found, found};
    }
    i += 64;
  }
  while (i + n - 1 + 16 < hlen) {
    unsigned m = probe.candidates(i);
    if (m != 0) {
      if (over_budget(i)) return {Kind::Declined, i};
      if (check(i, m, &found)) return {Kind::Found, found};
    }
    i += 16;
  }
  // The last block ends exactly at the end; positions before i in it were checked already.
  const usize last = hlen - (n - 1) - 16;
  unsigned m = probe.candidates(last) & (~0u << (i - last));
  if (check(last, m, &found)) return {Kind::Found, found};
  return {Kind::NotFound, 0};
}

}  // namespace vela::core::str::pattern
