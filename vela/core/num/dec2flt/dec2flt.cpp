// Text to float: the grammar check, then the fast path, Eisel-Lemire and the
// slow path, from cheapest to most expensive.
#include "vela/core/num/dec2flt/dec2flt.h"

#include "vela/core/num/dec2flt/float.h"
#include "vela/core/num/dec2flt/lemire.h"
#include "vela/core/num/dec2flt/number.h"
#include "vela/core/num/dec2flt/parse.h"
#include "vela/core/num/dec2flt/parse_impl.h"
#include "vela/core/num/dec2flt/slow.h"

namespace vela::core::num::dec2flt {

namespace {

using float_::BiasedFp;

// Packs a magnitude: the biased exponent goes directly above the explicit mantissa bits and the
// sign is left to the caller. fp.e must not be negative, since that marks an undecided result. For
// F64, f = 0 and e = 1023 give 1023 << 52 = 0x3FF0000000000000, which is 1.0.
template <class F>
inline typename F::Bits biased_fp_to_bits(BiasedFp fp) {
  u64 bits = fp.f | (static_cast<u64>(static_cast<u32>(fp.e)) << F::MANTISSA_EXPLICIT_BITS);
  return static_cast<typename F::Bits>(bits);
}

// Works on the magnitude only: the sign is taken off first and ORed into whichever result comes
// out.
template <class F>
inline ParseResult<typename F::Bits> dec2flt(Str text) {
  using Bits = typename F::Bits;
  using R = ParseResult<Bits>;
  constexpr Bits SIGN = static_cast<Bits>(Bits{1} << F::SIGN_INDEX);

  Slice<u8> s = text.as_bytes();
  if (s.is_empty()) return R::err(ParseFloatError(FloatErrorKind::Empty));
  u8 c = s[0];
  bool negative = c == '-';
  // One sign at most is removed, so `++1` still starts with a sign and fails below; a lone sign is
  // Invalid, not Empty.
  if (c == '-' || c == '+') s = s.unchecked_slice(1, s.len());
  if (s.is_empty()) return R::err(ParseFloatError(FloatErrorKind::Invalid));
  Bits sign = negative ? SIGN : Bits{0};

  Option<number::Number> parsed = parse::parse_number_impl(s);
  // The special names are looked up only once the number grammar has failed, and they keep the
  // sign: `-inf` gives 0xFFF0000000000000 in 64 bits.
  if (__builtin_expect(parsed.is_none(), 0)) {
    switch (parse::parse_inf_nan(s)) {
      case 1:
        return R::ok(static_cast<Bits>(F::INFINITY_BITS | sign));
      case 2:
        return R::ok(static_cast<Bits>(F::NAN_BITS | sign));
      default:
        return R::err(ParseFloatError(FloatErrorKind::Invalid));
    }
  }
  const number::Number& num = *parsed;

  Option<Bits> fast = num.try_fast_path<F>();
  if (fast.is_some()) return R::ok(static_cast<Bits>(*fast | sign));

  BiasedFp fp = lemire::compute_float<F>(num.exponent, num.mantissa);
  // With dropped digits the value lies between mantissa and mantissa + 1
  // (times 10^exponent); when both ends round alike the digits do not matter.
  if (num.many_digits && fp.e >= 0 &&
      !(fp == lemire::compute_float<F>(num.exponent, num.mantissa + 1))) {
    // Forces the slow path. 9007199254740993.0000000000000000001 keeps 9007199254740993000 with
    // exponent -3: the lower end is a tie that goes to the even 9007199254740992, the upper end
    // rounds to 9007199254740994.
    fp.e = -1;
  }
  // The slow path starts again from the text, since the dropped digits are not in num; s has lost
  // its sign and passed the grammar check by now.
  if (fp.e < 0) fp = slow::parse_long_mantissa<F>(s);
  return R::ok(static_cast<Bits>(biased_fp_to_bits<F>(fp) | sign));
}

}  // namespace

Str ParseFloatError::description() const {
  switch (kind_) {
    case FloatErrorKind::Empty:
      return Str("cannot parse float from empty string");
    case FloatErrorKind::Invalid:
      break;
  }
  return Str("invalid float literal");
}

ParseResult<f64> parse_f64(Str s) {
  auto r = dec2flt<float_::F64>(s);
  // The error is rewrapped because the bits and the float have different result types.
  if (r.is_err()) return ParseResult<f64>::err(r.error());
  return ParseResult<f64>::ok(__builtin_bit_cast(f64, r.value()));
}

ParseResult<f32> parse_f32(Str s) {
  auto r = dec2flt<float_::F32>(s);
  if (r.is_err()) return ParseResult<f32>::err(r.error());
  return ParseResult<f32>::ok(__builtin_bit_cast(f32, r.value()));
}

ParseResult<u16> parse_f16_bits(Str s) {
  return dec2flt<float_::F16>(s);
}

}  // namespace vela::core::num::dec2flt

namespace vela::core::fmt {

Result Display<num::dec2flt::ParseFloatError>::fmt(const num::dec2flt::ParseFloatError& e,
                                                   Formatter& f) {
  return f.pad(e.description());
}

Result Debug<num::dec2flt::FloatErrorKind>::fmt(const num::dec2flt::FloatErrorKind& k,
                                                Formatter& f) {
  return f.write_str(k == num::dec2flt::FloatErrorKind::Empty ? Str("Empty") : Str("Invalid"));
}

Result Debug<num::dec2flt::ParseFloatError>::fmt(const num::dec2flt::ParseFloatError& e,
                                                 Formatter& f) {
  num::dec2flt::FloatErrorKind kind = e.kind();
  return f.debug_struct_field1_finish("ParseFloatError", "kind", kind);
}

}  // namespace vela::core::fmt
