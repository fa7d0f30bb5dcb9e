// Fixed-size unsigned big integers for the exact digit generators.
//
// A BigNum<Limb, N> holds up to N limbs, least significant first, and a count
// of limbs in use; limbs at and above the count are always zero. Every
// operation works in place and returns the number itself so that calls chain.
// A result that does not fit in N limbs is a bug in the caller and stops with
// the index-out-of-bounds panic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "vela/core/num/flt2dec/assert.h"
#include "vela/slice.h"

namespace vela::core::fmt {
class Formatter;
}

namespace vela::core::num::bignum {

namespace detail = flt2dec::detail;

template <typename T>
struct Wide;
template <>
struct Wide<uint8_t> {
  using type = uint16_t;
};
template <>
struct Wide<uint16_t> {
  using type = uint32_t;
};
template <>
struct Wide<uint32_t> {
  using type = uint64_t;
};
template <>
struct Wide<uint64_t> {
  using type = unsigned __int128;
};

// Double-width arithmetic on one limb width.
template <typename T>
struct FullOps {
  using W = typename Wide<T>::type;
  static constexpr unsigned BITS = sizeof(T) * 8;

  struct Pair {
    T hi;  // carry or quotient
    T lo;  // value or remainder
  };

  // self * other + carry, as (carry, value).
  static Pair full_mul(T self, T other, T carry) {
    W v = static_cast<W>(self) * other + carry;
    return Pair{static_cast<T>(v >> BITS), static_cast<T>(v)};
  }

  // self * other + other2 + carry, as (carry, value).
  static Pair full_mul_add(T self, T other, T other2, T carry) {
    W v = static_cast<W>(self) * other + other2 + carry;
    return Pair{static_cast<T>(v >> BITS), static_cast<T>(v)};
  }

  // The double-width value (borrow, self) divided by other, as (quotient,
  // remainder). borrow must be below other so that the quotient fits.
  static Pair full_div_rem(T self, T other, T borrow) {
    W lhs = (static_cast<W>(borrow) << BITS) | self;
    W rhs = other;
    return Pair{static_cast<T>(lhs / rhs), static_cast<T>(lhs % rhs)};
  }
};

template <typename Limb, size_t N>
class BigNum {
  static_assert(std::is_unsigned_v<Limb>);
  using Ops = FullOps<Limb>;
  using W = typename Wide<Limb>::type;

 public:
  static constexpr unsigned LIMB_BITS = sizeof(Limb) * 8;
  static constexpr size_t LIMBS = N;

  // One limb in use, holding v.
  static BigNum from_small(Limb v) {
    BigNum b;
    b.base_[0] = v;
    b.size_ = 1;
    return b;
  }

  // As many limbs in use as v needs (none for 0).
  static BigNum from_u64(uint64_t v) {
    BigNum b;
    size_t sz = 0;
    while (v > 0) {
      b.base_[detail::checked_index(sz, N)] = static_cast<Limb>(v);
      if constexpr (LIMB_BITS < 64) {
        v >>= LIMB_BITS;
      } else {
        v = 0;
      }
      sz += 1;
    }
    b.size_ = sz;
    return b;
  }

  // The limbs in use, least significant first.
  Slice<Limb> digits() const { return Slice<Limb>(base_, size_); }
  size_t size() const { return size_; }

  // Bit i of the value (i below N * LIMB_BITS).
  Limb get_bit(size_t i) const {
    size_t d = i / LIMB_BITS;
    size_t b = i % LIMB_BITS;
    return (base_[detail::checked_index(d, N)] >> b) & 1;
  }

  bool is_zero() const {
    for (size_t i = 0; i < size_; i++) {
      if (base_[i] != 0) return false;
    }
    return true;
  }

  // Number of bits needed to hold the value; 0 for zero.
  size_t bit_length() const {
    for (size_t i = size_; i-- > 0;) {
      if (base_[i] != 0) {
        return i * LIMB_BITS + (LIMB_BITS - count_leading_zeros(base_[i]));
      }
    }
    return 0;
  }

  BigNum& add(const BigNum& other) {
    size_t sz = size_ > other.size_ ? size_ : other.size_;
    W carry = 0;
    for (size_t i = 0; i < sz; i++) {
      W t = static_cast<W>(base_[i]) + other.base_[i] + carry;
      base_[i] = static_cast<Limb>(t);
      carry = t >> LIMB_BITS;
    }
    if (carry) {
      base_[detail::checked_index(sz, N)] = 1;
      sz += 1;
    }
    size_ = sz;
    return *this;
  }

  BigNum& add_small(Limb other) {
    Limb s = static_cast<Limb>(base_[0] + other);
    bool carry = s < other;
    base_[0] = s;
    size_t i = 1;
    while (carry) {
      size_t j = detail::checked_index(i, N);
      base_[j] = static_cast<Limb>(base_[j] + 1);
      carry = base_[j] == 0;
      i += 1;
    }
    if (i > size_) size_ = i;
    return *this;
  }

  // Subtracts other, which must not exceed the value.
  BigNum& sub(const BigNum& other) {
    size_t sz = size_ > other.size_ ? size_ : other.size_;
    W borrow = 0;
    for (size_t i = 0; i < sz; i++) {
      W t = static_cast<W>(base_[i]) - other.base_[i] - borrow;
      base_[i] = static_cast<Limb>(t);
      borrow = (t >> LIMB_BITS) & 1;
    }
    bool noborrow = borrow == 0;
    VELA_FLT_ASSERT(noborrow, "noborrow");
    size_ = sz;
    return *this;
  }

  BigNum& mul_small(Limb other) {
    size_t sz = size_;
    Limb carry = 0;
    for (size_t i = 0; i < sz; i++) {
      auto r = Ops::full_mul(base_[i], other, carry);
      base_[i] = r.lo;
      carry = r.hi;
    }
    if (carry > 0) {
      base_[detail::checked_index(sz, N)] = carry;
      sz += 1;
    }
    size_ = sz;
    return *this;
  }

  // Multiplies by 2^bits.
  BigNum& mul_pow2(size_t bits) {
    size_t limbs = bits / LIMB_BITS;
    unsigned rest = static_cast<unsigned>(bits % LIMB_BITS);
    if (__builtin_expect(limbs >= N, 0)) {
      detail::assert_failed(DIGITS_MESSAGE.text, DIGITS_MESSAGE.len, Location::caller());
    }
    if (size_ == 0) return *this;  // zero stays zero
    // Whole limbs first.
    for (size_t i = size_; i-- > 0;) {
      base_[detail::checked_index(i + limbs, N)] = base_[i];
    }
    for (size_t i = 0; i < limbs; i++) base_[i] = 0;
    size_t sz = size_ + limbs;
    // Then the remaining bits.
    if (rest > 0) {
      size_t last = sz;
      Limb overflow = static_cast<Limb>(base_[last - 1] >> (LIMB_BITS - rest));
      if (overflow > 0) {
        base_[detail::checked_index(last, N)] = overflow;
        sz += 1;
      }
      for (size_t i = last - 1; i > limbs; i--) {
        base_[i] = static_cast<Limb>((base_[i] << rest) | (base_[i - 1] >> (LIMB_BITS - rest)));
      }
      base_[limbs] = static_cast<Limb>(base_[limbs] << rest);
    }
    size_ = sz;
    return *this;
  }

  // Multiplies by 5^e, by the largest power of five that fits a limb while e
  // allows, then by the rest.
  BigNum& mul_pow5(size_t e) {
    Limb small_power;
    size_t small_e;
    if constexpr (sizeof(Limb) == 1) {
      small_power = 125, small_e = 3;
    } else if constexpr (sizeof(Limb) == 2) {
      small_power = 15625, small_e = 6;
    } else if constexpr (sizeof(Limb) == 4) {
      small_power = 1220703125u, small_e = 13;
    } else {
      small_power = 7450580596923828125ull, small_e = 27;
    }
    while (e >= small_e) {
      mul_small(small_power);
      e -= small_e;
    }
    Limb rest_power = 1;
    for (size_t i = 0; i < e; i++) rest_power = static_cast<Limb>(rest_power * 5);
    return mul_small(rest_power);
  }

  // Multiplies by the number whose limbs (least significant first) are given.
  BigNum& mul_digits(Slice<Limb> other) { return mul_digits(other.data(), other.len()); }
  BigNum& mul_digits(const Limb* other, size_t len) {
    Limb ret[N] = {};
    size_t retsz = size_ < len ? mul_inner(ret, base_, size_, other, len)
                               : mul_inner(ret, other, len, base_, size_);
    __builtin_memcpy(base_, ret, sizeof(ret));
    size_ = retsz;
    return *this;
  }

  // Divides by other (non-zero) and returns the remainder.
  Limb div_rem_small(Limb other) {
    VELA_FLT_ASSERT(other > 0, "other > 0");
    Limb borrow = 0;
    for (size_t i = size_; i-- > 0;) {
      auto r = Ops::full_div_rem(base_[i], other, borrow);
      base_[i] = r.hi;
      borrow = r.lo;
    }
    return borrow;
  }

  // Total ordering by value: -1, 0 or 1.
  int cmp(const BigNum& other) const {
    size_t sz = size_ > other.size_ ? size_ : other.size_;
    for (size_t i = sz; i-- > 0;) {
      if (base_[i] != other.base_[i]) return base_[i] < other.base_[i] ? -1 : 1;
    }
    return 0;
  }
  // cmp(*this, x + y) without forming the sum in a number of its own.
  int cmp_sum(const BigNum& x, const BigNum& y) const {
    size_t sz = x.size_ > y.size_ ? x.size_ : y.size_;
    Limb sum[N + 1];
    W carry = 0;
    for (size_t i = 0; i < sz; i++) {
      W t = static_cast<W>(x.base_[i]) + y.base_[i] + carry;
      sum[i] = static_cast<Limb>(t);
      carry = t >> LIMB_BITS;
    }
    sum[sz] = static_cast<Limb>(carry);
    size_t top = size_ > sz + 1 ? size_ : sz + 1;
    for (size_t i = top; i-- > 0;) {
      Limb a = i < N ? base_[i] : 0;
      Limb b = i <= sz ? sum[i] : 0;
      if (a != b) return a < b ? -1 : 1;
    }
    return 0;
  }

  friend bool operator==(const BigNum& a, const BigNum& b) { return a.cmp(b) == 0; }
  friend bool operator<(const BigNum& a, const BigNum& b) { return a.cmp(b) < 0; }
  friend bool operator<=(const BigNum& a, const BigNum& b) { return a.cmp(b) <= 0; }
  friend bool operator>(const BigNum& a, const BigNum& b) { return a.cmp(b) > 0; }
  friend bool operator>=(const BigNum& a, const BigNum& b) { return a.cmp(b) >= 0; }

  // The Debug form: the top limb as "{:#x}", then every lower limb as "_"
  // and zero-padded hexadecimal digits. Writes at most debug_len() bytes and
  // returns the count.
  static constexpr size_t debug_len() { return 2 + N * (1 + LIMB_BITS / 4); }
  size_t write_debug(char* out) const {
    static const char HEX[] = "0123456789abcdef";
    size_t sz = size_ < 1 ? 1 : size_;
    size_t n = 0;
    out[n++] = '0';
    out[n++] = 'x';
    Limb top = base_[sz - 1];
    char tmp[LIMB_BITS / 4];
    size_t t = 0;
    do {
      tmp[t++] = HEX[top & 0xF];
      top = static_cast<Limb>(top >> 4);
    } while (top != 0);
    while (t > 0) out[n++] = tmp[--t];
    for (size_t i = sz - 1; i-- > 0;) {
      out[n++] = '_';
      for (unsigned s = LIMB_BITS; s > 0; s -= 4) out[n++] = HEX[(base_[i] >> (s - 4)) & 0xF];
    }
    return n;
  }

 private:
  // "assertion failed: digits < N" with N spelled out.
  struct Message {
    char text[48];
    usize len;
  };
  static constexpr Message make_digits_message() {
    Message m{};
    const char prefix[] = "assertion failed: digits < ";
    usize n = 0;
    for (; prefix[n] != 0; n++) m.text[n] = prefix[n];
    char tmp[20];
    usize t = 0;
    usize v = N;
    do {
      tmp[t++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    while (t > 0) m.text[n++] = tmp[--t];
    m.len = n;
    return m;
  }
  static constexpr Message DIGITS_MESSAGE = make_digits_message();

  static unsigned count_leading_zeros(Limb v) {
    if constexpr (sizeof(Limb) == 8) {
      return static_cast<unsigned>(__builtin_clzll(v));
    } else {
      return static_cast<unsigned>(__builtin_clz(v)) - (32 - LIMB_BITS);
    }
  }

  static size_t mul_inner(Limb* ret, const Limb* aa, size_t alen, const Limb* bb, size_t blen) {
    size_t retsz = 0;
    for (size_t i = 0; i < alen; i++) {
      Limb a = aa[i];
      if (a == 0) continue;
      size_t sz = blen;
      Limb carry = 0;
      for (size_t j = 0; j < blen; j++) {
        size_t k = detail::checked_index(i + j, N);
        auto r = Ops::full_mul_add(a, bb[j], ret[k], carry);
        ret[k] = r.lo;
        carry = r.hi;
      }
      if (carry > 0) {
        ret[detail::checked_index(i + sz, N)] = carry;
        sz += 1;
      }
      if (retsz < i + sz) retsz = i + sz;
    }
    return retsz;
  }

  size_t size_ = 0;
  Limb base_[N] = {};
};

// The big integer of the exact digit generators: 40 limbs of 32 bits.
using Big32x40 = BigNum<uint32_t, 40>;

namespace tests {
// A 24-bit instance whose overflow and carry paths are easy to reach in tests.
using Big8x3 = BigNum<uint8_t, 3>;
}  // namespace tests

extern template class BigNum<uint32_t, 40>;
extern template class BigNum<uint8_t, 3>;

}  // namespace vela::core::num::bignum

#include "vela/core/fmt/formatter.h"

namespace vela::core::fmt {

// The top limb as "{:#x}", then each lower limb as "_" and zero-padded hex
// digits, most significant first.
template <class Limb, usize N>
struct Debug<num::bignum::BigNum<Limb, N>> {
  static Result fmt(const num::bignum::BigNum<Limb, N>& v, Formatter& f) {
    char buf[num::bignum::BigNum<Limb, N>::debug_len()];
    usize n = v.write_debug(buf);
    return f.write_str(Str(buf, n));
  }
};

}  // namespace vela::core::fmt
