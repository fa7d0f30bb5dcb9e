#include "vela/types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace {

using vela::f16;
using vela::u16;

// Every 16-bit pattern survives a trip through float, and float-to-half rounds to nearest even
// at the binade, subnormal and overflow edges: through the conversions a program uses and
// through the library's software ones, which stand in for them where the compiler lacks
// _Float16.
TEST(F16, ConversionsAreExact) {
  for (unsigned b = 0; b < 0x10000; ++b) {
    f16 h = f16::from_bits(static_cast<u16>(b));
    float f = static_cast<float>(h);
    float soft = f16::float_from_bits_soft(static_cast<u16>(b));
    EXPECT_EQ(std::memcmp(&f, &soft, 4), 0) << std::hex << b;
    if (std::isnan(f)) continue;
    EXPECT_EQ(static_cast<f16>(f).to_bits(), b) << std::hex << b;
    EXPECT_EQ(f16::bits_from_float_soft(f), b) << std::hex << b;
  }
  struct Case {
    float in;
    u16 bits;
  } cases[] = {
      {1.0f + 1.0f / 2048, 0x3C00},       // halfway between 1 and the next: ties to even
      {1.0f + 3.0f / 2048, 0x3C02},       // halfway, odd below: rounds up
      {65520.0f, 0x7C00},                 // rounds to infinity
      {65519.0f, 0x7BFF},                 // the largest finite half
      {2.98023223876953125e-8f, 0x0000},  // half the smallest subnormal: ties to even (0)
      {4.470348358154297e-8f, 0x0001},    // three quarters of it: rounds up
      {-0.0f, 0x8000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<f16>(c.in).to_bits(), c.bits) << c.in;
    EXPECT_EQ(f16::bits_from_float_soft(c.in), c.bits) << c.in;
  }
  // Random floats round alike both ways.
  std::mt19937 rng(16);
  for (int i = 0; i < 200000; ++i) {
    vela::u32 x = rng();
    float f;
    std::memcpy(&f, &x, 4);
    if (std::isnan(f)) continue;
    ASSERT_EQ(static_cast<f16>(f).to_bits(), f16::bits_from_float_soft(f)) << std::hex << x;
  }
}

}  // namespace
