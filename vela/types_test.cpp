#include "vela/types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

vela::u16 bits_of(vela::f16 h) {
  vela::u16 b;
  std::memcpy(&b, &h, 2);
  return b;
}

// Every 16-bit pattern survives a trip through float, and float-to-half rounds to nearest even
// at the binade, subnormal and overflow edges.
TEST(F16, ConversionsAreExact) {
  for (unsigned b = 0; b < 0x10000; ++b) {
    vela::f16 h;
    std::memcpy(&h, &b, 2);
    float f = static_cast<float>(h);
    if (std::isnan(f)) continue;
    EXPECT_EQ(bits_of(static_cast<vela::f16>(f)), b) << std::hex << b;
  }
  struct Case {
    float in;
    vela::u16 bits;
  } cases[] = {
      {1.0f + 1.0f / 2048, 0x3C00},       // halfway between 1 and the next: ties to even
      {1.0f + 3.0f / 2048, 0x3C02},       // halfway, odd below: rounds up
      {65520.0f, 0x7C00},                 // rounds to infinity
      {65519.0f, 0x7BFF},                 // the largest finite half
      {2.98023223876953125e-8f, 0x0000},  // half the smallest subnormal: ties to even (0)
      {4.470348358154297e-8f, 0x0001},    // three quarters of it: rounds up
      {-0.0f, 0x8000},
  };
  for (const Case& c : cases) EXPECT_EQ(bits_of(static_cast<vela::f16>(c.in)), c.bits) << c.in;
}

}  // namespace
