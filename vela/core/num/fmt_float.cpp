/*
 * Turns 16-, 32- and 64-bit floats into text for a `Formatter`. Each trait method decodes its
 * value, then `display`, `debug` or `exp` uses the precision to choose between shortest and exact
 * digits. Without a width, most forms first try to build the whole text in a stack array and write
 * it once. Everything else becomes a sign and a list of parts over local buffers, which
 * `write_formatted` joins or pads. A sink error is returned as the result.
 */
#include "vela/core/num/fmt_float.h"

#include <cstring>

#include "vela/core/num/flt2dec/internal.h"

namespace vela::core::num::fmt_float {

using flt2dec::PartsBuf;
using flt2dec::Sign;

namespace {

// Every trait prints '+' for non-negative values exactly when the '+' flag
// is set.
inline Sign sign_of(const core::fmt::Formatter& f) {
  return f.flag_plus() ? Sign::MinusPlus : Sign::Minus;
}

// Writes a rendered number. Without a width nothing is padded, and a number
// of ordinary length is assembled here and handed to the sink in one write
// instead of one per part; the bytes are the same.
core::fmt::Result write_formatted(const num::fmt::Formatted& x, core::fmt::Formatter& f) {
  constexpr usize CAP = 512;
  if (f.options().width != 0) return f.pad_number_parts(x);
  char out[CAP];
  // The sign is at most one character, so it fits in `out` before any length check.
  usize n = x.sign.len();
  std::memcpy(out, x.sign.data(), n);
  for (const num::fmt::Part& p : x.parts) {
    usize len = p.len();
    // `n` never exceeds CAP, so the subtraction cannot wrap, while `n + len` could for a huge zero
    // run. After "1.", a run of 1000 zeros gives 1000 > 510. The sink has received nothing yet, so
    // starting again from the sign duplicates no text.
    if (len > CAP - n) return f.write_number_parts(x);
    switch (p.kind()) {
      case num::fmt::Part::Kind::Zero:
        std::memset(out + n, '0', len);
        break;
      case num::fmt::Part::Kind::Num: {
        u16 v = p.value();
        // Filled from the right, because division yields the last digit first: 308 has length 3
        // and stores 8, 0, 3. Zero has length 1, so it still writes "0".
        for (usize i = len; i > 0; i--) {
          out[n + i - 1] = static_cast<char>('0' + v % 10);
          v /= 10;
        }
        break;
      }
      case num::fmt::Part::Kind::Copy: {
        // Parts are short (digits, a point, an exponent letter): a plain
        // loop beats a call of memcpy.
        const u8* src = p.bytes().data();
        for (usize i = 0; i < len; i++) out[n + i] = static_cast<char>(src[i]);
        break;
      }
    }
    n += len;
  }
  return f.write_str(Str(out, n));
}

// `min_frac` is the least number of fraction digits: 1.0 gives "1" with 0 and "1.0" with 1.
core::fmt::Result shortest_fixed(const DecodeResult& v, usize min_frac, core::fmt::Formatter& f) {
  if (f.options().width == 0 && v.full.kind == flt2dec::decoder::FullDecodedKind::Finite) {
    char out[flt2dec::internal::SHORTEST_TEXT_CAP];
    usize n = flt2dec::internal::shortest_fixed_text(v, sign_of(f), min_frac, out);
    return f.write_str(Str(out, n));
  }
  // `x` holds slices, so the digit and part storage must stay alive until `write_formatted`
  // returns.
  u8 buf[flt2dec::MAX_SIG_DIGITS];
  PartsBuf<4> parts;
  num::fmt::Formatted x =
      flt2dec::internal::shortest_str(v, sign_of(f), min_frac, MutSlice<u8>(buf), parts.slice());
  return write_formatted(x, f);
}

core::fmt::Result exact_fixed(const DecodeResult& v, usize precision, core::fmt::Formatter& f) {
  if (f.options().width == 0) {
    char out[flt2dec::internal::EXACT_FIXED_TEXT_CAP];
    usize n;
    // `n` has a value to use only when this returns true; otherwise `out` is ignored and the parts
    // path renders the number afresh.
    if (flt2dec::internal::exact_fixed_text(v, sign_of(f), precision, out, n))
      return f.write_str(Str(out, n));
  }
  u8 buf[flt2dec::MAX_EXACT_DIGITS];
  PartsBuf<4> parts;
  num::fmt::Formatted x = flt2dec::internal::exact_fixed_str(v, sign_of(f), precision,
                                                             MutSlice<u8>(buf), parts.slice());
  return write_formatted(x, f);
}

core::fmt::Result shortest_exp(const DecodeResult& v, bool upper, core::fmt::Formatter& f) {
  if (f.options().width == 0 && v.full.kind == flt2dec::decoder::FullDecodedKind::Finite) {
    // The longest shortest form of an f64 has 24 characters, as in "-1.7976931348623157e-308".
    char out[32];
    usize n = flt2dec::internal::shortest_exp_text(v, sign_of(f), upper, out);
    return f.write_str(Str(out, n));
  }
  u8 buf[flt2dec::MAX_SIG_DIGITS];
  PartsBuf<6> parts;
  num::fmt::Formatted x =
      flt2dec::internal::shortest_exp_str(v, sign_of(f), upper, MutSlice<u8>(buf), parts.slice());
  return write_formatted(x, f);
}

core::fmt::Result exact_exp(const DecodeResult& v, usize ndigits, bool upper,
                            core::fmt::Formatter& f) {
  u8 buf[flt2dec::MAX_EXACT_DIGITS];
  PartsBuf<6> parts;
  num::fmt::Formatted x = flt2dec::internal::exact_exp_str(v, sign_of(f), ndigits, upper,
                                                           MutSlice<u8>(buf), parts.slice());
  return write_formatted(x, f);
}

}  // namespace

core::fmt::Result display(const DecodeResult& v, core::fmt::Formatter& f) {
  Option<usize> precision = f.precision();
  // A precision of 0 is still a precision: 1.5 gives "2" here, not "1.5".
  if (precision.is_some()) return exact_fixed(v, *precision, f);
  return shortest_fixed(v, 0, f);
}

core::fmt::Result debug(const DecodeResult& v, bool far, core::fmt::Formatter& f) {
  Option<usize> precision = f.precision();
  if (precision.is_some()) return exact_fixed(v, *precision, f);
  // `far` counts only without a precision, so 1e16 with precision 2 stays in fixed notation.
  if (far) return shortest_exp(v, false, f);
  return shortest_fixed(v, 1, f);
}

core::fmt::Result exp(const DecodeResult& v, bool upper, core::fmt::Formatter& f) {
  Option<usize> precision = f.precision();
  // The precision counts fraction digits and the exponent form has one digit ahead of the point,
  // so precision 3 asks for 4 digits: "1.000e0".
  if (precision.is_some()) return exact_exp(v, *precision + 1, upper, f);
  return shortest_exp(v, upper, f);
}

}  // namespace vela::core::num::fmt_float

namespace vela::core::fmt {

namespace ff = num::fmt_float;
using num::flt2dec::decoder::decode;
using num::flt2dec::decoder::decode_f16_bits;

Result Display<f64>::fmt(const f64& v, Formatter& f) {
  return ff::display(decode(v), f);
}
Result Debug<f64>::fmt(const f64& v, Formatter& f) {
  return ff::debug(decode(v), ff::far_from_one(v), f);
}
Result LowerExp<f64>::fmt(const f64& v, Formatter& f) {
  return ff::exp(decode(v), false, f);
}
Result UpperExp<f64>::fmt(const f64& v, Formatter& f) {
  return ff::exp(decode(v), true, f);
}

Result Display<f32>::fmt(const f32& v, Formatter& f) {
  return ff::display(decode(v), f);
}
Result Debug<f32>::fmt(const f32& v, Formatter& f) {
  // Both calls take the f32 itself. Widened to f64, 1e-4f is slightly below 1e-4 and would switch
  // to exponent notation, and 0.1f would need many more digits.
  return ff::debug(decode(v), ff::far_from_one(v), f);
}
Result LowerExp<f32>::fmt(const f32& v, Formatter& f) {
  return ff::exp(decode(v), false, f);
}
Result UpperExp<f32>::fmt(const f32& v, Formatter& f) {
  return ff::exp(decode(v), true, f);
}

Result Display<f16>::fmt(const f16& v, Formatter& f) {
  return ff::display(decode_f16_bits(ff::f16_to_bits(v)), f);
}
Result Debug<f16>::fmt(const f16& v, Formatter& f) {
  // One bit pattern feeds both the decoder and the threshold test, so they judge the same value.
  u16 bits = ff::f16_to_bits(v);
  return ff::debug(decode_f16_bits(bits), ff::far_from_one_f16_bits(bits), f);
}
Result LowerExp<f16>::fmt(const f16& v, Formatter& f) {
  return ff::exp(decode_f16_bits(ff::f16_to_bits(v)), false, f);
}
Result UpperExp<f16>::fmt(const f16& v, Formatter& f) {
  return ff::exp(decode_f16_bits(ff::f16_to_bits(v)), true, f);
}

}  // namespace vela::core::fmt
