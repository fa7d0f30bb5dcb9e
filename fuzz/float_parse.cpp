// Fuzz target: float parsing on arbitrary bytes.
//
// Every input must be handled without a crash or sanitizer report. Whatever
// the parser accepts, strtod and strtof accept too (their grammar is wider) and
// must give the same bits. glibc has no 16-bit parser, so the 16-bit result is
// only checked for agreeing with the 64-bit one in sign and overflow.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vela/core/num/dec2flt/dec2flt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vela::Str text(reinterpret_cast<const char*>(data), size);
  auto r64 = vela::core::num::dec2flt::parse_f64(text);
  auto r32 = vela::core::num::dec2flt::parse_f32(text);
  auto r16 = vela::core::num::dec2flt::parse_f16_bits(text);
  // The three types share one grammar.
  if (r64.is_ok() != r32.is_ok() || r64.is_ok() != r16.is_ok()) __builtin_trap();
  if (r64.is_err()) {
    bool empty = r64.error().kind() == vela::core::num::dec2flt::FloatErrorKind::Empty;
    if (empty != (size == 0)) __builtin_trap();
    return 0;
  }
  std::string s(reinterpret_cast<const char*>(data), size);
  if (std::strlen(s.c_str()) != size) __builtin_trap();  // accepted text has no NUL
  char* end = nullptr;
  double d = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + size) __builtin_trap();
  float f = std::strtof(s.c_str(), nullptr);
  double mine = r64.value();
  float mine32 = r32.value();
  if (std::isnan(d)) {
    if (!std::isnan(mine) || !std::isnan(mine32)) __builtin_trap();
    if (std::signbit(d) != std::signbit(mine)) __builtin_trap();
    return 0;
  }
  if (__builtin_bit_cast(uint64_t, d) != __builtin_bit_cast(uint64_t, mine)) __builtin_trap();
  if (__builtin_bit_cast(uint32_t, f) != __builtin_bit_cast(uint32_t, mine32)) __builtin_trap();
  // The 16-bit value's sign and class follow the 64-bit one.
  uint16_t h = r16.value();
  if (((h >> 15) != 0) != std::signbit(mine)) __builtin_trap();
  if (((h & 0x7FFF) == 0x7C00) && std::fabs(mine) < 65504.0) __builtin_trap();
  return 0;
}
