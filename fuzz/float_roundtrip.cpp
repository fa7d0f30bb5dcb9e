// Fuzz target: format then parse.
//
// The first bytes are read as a 64-bit, a 32-bit and a 16-bit pattern, the
// next two as a precision. Shortest Display, Debug, LowerExp and UpperExp must
// read back as the same bits; Display and LowerExp with the precision must
// equal glibc's "%.*f" and "%.*e" (which round exactly) for the 64-bit value.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "vela/core/fmt/formatter.h"
#include "vela/core/num/dec2flt/dec2flt.h"
#include "vela/core/num/fmt_float.h"

namespace {

// Collects formatted output in a string. Its write_str reports success every time, so an error
// seen in render comes from the formatting code and not from the sink.
class StringSink : public vela::core::fmt::Write {
 public:
  vela::core::fmt::Result write_str(vela::Str s) override {
    text.append(s.data(), s.len());
    return vela::core::fmt::ok();
  }
  std::string text;
};

// A negative precision leaves the PRECISION flag unset and so asks for the shortest form; 0 is a
// real precision and sets the flag.
template <template <class> class Trait, class T>
std::string render(const T& v, int precision = -1) {
  StringSink sink;
  vela::core::fmt::FormattingOptions o;
  if (precision >= 0) {
    o.flags |= vela::core::fmt::flags::PRECISION;
    o.precision = static_cast<uint16_t>(precision);
  }
  vela::core::fmt::Formatter f(sink, o);
  if (Trait<T>::fmt(v, f).is_err()) __builtin_trap();
  return sink.text;
}

vela::Str str(const std::string& s) {
  return vela::Str(s.data(), s.size());
}

// Bits must be an unsigned integer as wide as T. Comparing bits rather than values tells -0.0 from
// 0.0, which compare equal as floats.
template <class T, class Bits>
void shortest_round_trip(T v) {
  Bits bits = __builtin_bit_cast(Bits, v);
  const std::string texts[] = {
      render<vela::core::fmt::Display>(v), render<vela::core::fmt::Debug>(v),
      render<vela::core::fmt::LowerExp>(v), render<vela::core::fmt::UpperExp>(v)};
  for (const std::string& t : texts) {
    Bits back;
    if constexpr (sizeof(T) == 8) {
      back = __builtin_bit_cast(Bits, vela::core::num::dec2flt::parse_f64(str(t)).value());
    } else {
      back = __builtin_bit_cast(Bits, vela::core::num::dec2flt::parse_f32(str(t)).value());
    }
    // Text does not carry a NaN's payload, so a NaN only has to come back as some NaN.
    if (std::isnan(v) ? !std::isnan(__builtin_bit_cast(T, back)) : back != bits) __builtin_trap();
  }
}

// Rewrites the C exponent, which has a sign and at least two digits, to the bare form: "1.5e+07"
// becomes "1.5e7", "1e-05" becomes "1e-5" and "1e+00" becomes "1e0", the last digit being kept
// even when it is zero.
std::string glibc_exp(int precision, double v) {
  std::string s(precision + 40, '\0');
  // snprintf returns the length without the terminating NUL, so the resize cuts off both the NUL
  // and the unused room.
  s.resize(std::snprintf(s.data(), s.size(), "%.*e", precision, v));
  size_t e = s.find('e');
  if (e == std::string::npos) return s;
  std::string out = s.substr(0, e + 1);
  size_t i = e + 1;
  if (s[i] == '-') out += '-';
  i++;
  while (i + 1 < s.size() && s[i] == '0') i++;
  return out + s.substr(i);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 16) return 0;
  uint64_t b64;
  uint32_t b32;
  uint16_t b16, p;
  // memcpy because the input has no promised alignment.
  std::memcpy(&b64, data, 8);
  std::memcpy(&b32, data + 8, 4);
  std::memcpy(&b16, data + 12, 2);
  std::memcpy(&p, data + 14, 2);
  double d = __builtin_bit_cast(double, b64);
  shortest_round_trip<double, uint64_t>(d);
  shortest_round_trip<float, uint32_t>(__builtin_bit_cast(float, b32));
  vela::f16 h = vela::f16::from_bits(b16);
  std::string t = render<vela::core::fmt::Display>(h);
  uint16_t back = vela::core::num::dec2flt::parse_f16_bits(str(t)).value();
  // With the sign masked off, 0x7C00 is infinity and anything above it is a NaN.
  bool nan = (b16 & 0x7FFF) > 0x7C00;
  if (nan ? (back & 0x7FFF) <= 0x7C00 : back != b16) __builtin_trap();

  // Gives 0 to 1199, which reaches past the 1074 fraction digits that the smallest subnormal
  // double needs.
  int precision = p % 1200;
  if (std::isfinite(d)) {
    // The largest double has 309 digits before the point, so 400 extra bytes also hold the sign,
    // the point and the NUL.
    std::string fixed(precision + 400, '\0');
    fixed.resize(std::snprintf(fixed.data(), fixed.size(), "%.*f", precision, d));
    if (render<vela::core::fmt::Display>(d, precision) != fixed) __builtin_trap();
    if (render<vela::core::fmt::LowerExp>(d, precision) != glibc_exp(precision, d)) {
      __builtin_trap();
    }
  }
  return 0;
}
