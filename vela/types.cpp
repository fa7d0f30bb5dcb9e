#include "vela/types.h"

#if !defined(__FLT16_MAX__)
#include <cstring>

namespace vela {

namespace {
u32 float_bits(float f) {
  u32 u;
  ::std::memcpy(&u, &f, 4);
  return u;
}
float bits_float(u32 u) {
  float f;
  ::std::memcpy(&f, &u, 4);
  return f;
}
}  // namespace

// Round to nearest, ties to even, with subnormals, infinities and NaN payload bits kept.
f16::f16(float f) {
  u32 x = float_bits(f);
  u32 sign = (x >> 16) & 0x8000;
  u32 exp = (x >> 23) & 0xFF;
  u32 man = x & 0x7FFFFF;
  if (exp == 0xFF) {
    bits_ = static_cast<u16>(sign | 0x7C00 | (man ? 0x200 | (man >> 13) : 0));
    return;
  }
  i32 e = static_cast<i32>(exp) - 127 + 15;
  if (e >= 0x1F) {
    bits_ = static_cast<u16>(sign | 0x7C00);
    return;
  }
  u32 m = man | 0x800000;  // implicit bit
  u32 shift = e <= 0 ? static_cast<u32>(14 - e) : 13;
  if (exp == 0 || shift > 24) {
    bits_ = static_cast<u16>(sign);
    return;
  }
  u32 q = m >> shift;
  u32 rem = m & ((1u << shift) - 1);
  u32 half = 1u << (shift - 1);
  if (rem > half || (rem == half && (q & 1))) ++q;
  // q holds the implicit bit for normals; adding the biased exponent carries correctly into
  // the next binade or to infinity.
  u32 out = e <= 0 ? q : ((static_cast<u32>(e) << 10) + q - 0x400);
  bits_ = static_cast<u16>(sign | out);
}

f16::operator float() const {
  u32 sign = static_cast<u32>(bits_ & 0x8000) << 16;
  u32 exp = (bits_ >> 10) & 0x1F;
  u32 man = bits_ & 0x3FF;
  if (exp == 0x1F) return bits_float(sign | 0x7F800000 | (man << 13));
  if (exp == 0) {
    float v = static_cast<float>(man) * 5.9604644775390625e-8f;  // 2^-24
    return sign ? -v : v;
  }
  return bits_float(sign | ((exp + 112) << 23) | (man << 13));
}

}  // namespace vela
#endif
