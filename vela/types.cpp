#include "vela/types.h"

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

// Round to nearest, ties to even, with subnormals and infinities; a not-a-number comes out
// quiet with the top bits of its payload.
u16 f16::bits_from_float_soft(float f) {
  u32 x = float_bits(f);
  u32 sign = (x >> 16) & 0x8000;
  u32 exp = (x >> 23) & 0xFF;
  u32 man = x & 0x7FFFFF;
  if (exp == 0xFF) {
    return static_cast<u16>(sign | 0x7C00 | (man ? 0x200 | (man >> 13) : 0));
  }
  i32 e = static_cast<i32>(exp) - 127 + 15;
  if (e >= 0x1F) {
    return static_cast<u16>(sign | 0x7C00);
  }
  u32 m = man | 0x800000;  // implicit bit
  u32 shift = e <= 0 ? static_cast<u32>(14 - e) : 13;
  if (exp == 0 || shift > 24) {
    return static_cast<u16>(sign);
  }
  u32 q = m >> shift;
  u32 rem = m & ((1u << shift) - 1);
  u32 half = 1u << (shift - 1);
  if (rem > half || (rem == half && (q & 1))) ++q;
  // q holds the implicit bit for normals; adding the biased exponent carries correctly into
  // the next binade or to infinity.
  u32 out = e <= 0 ? q : ((static_cast<u32>(e) << 10) + q - 0x400);
  return static_cast<u16>(sign | out);
}

float f16::float_from_bits_soft(u16 bits) {
  u32 sign = static_cast<u32>(bits & 0x8000) << 16;
  u32 exp = (bits >> 10) & 0x1F;
  u32 man = bits & 0x3FF;
  // A not-a-number comes out quiet, with its payload, as the conversion instructions give it.
  if (exp == 0x1F) return bits_float(sign | 0x7F800000 | (man ? 0x400000 | (man << 13) : 0));
  if (exp == 0) {
    float v = static_cast<float>(man) * 5.9604644775390625e-8f;  // 2^-24
    return sign ? -v : v;
  }
  return bits_float(sign | ((exp + 112) << 23) | (man << 13));
}

}  // namespace vela
