// The slow path: exact binary scaling of the decimal digits, for inputs the
// Eisel-Lemire stage could not decide.
#pragma once

#include "vela/core/num/dec2flt/float.h"
#include "vela/slice.h"

namespace vela::core::num::dec2flt::slow {

// The float nearest to the number `s` (text known to match the grammar), as
// significand bits and biased exponent.
template <class F>
float_::BiasedFp parse_long_mantissa(Slice<u8> s);

extern template float_::BiasedFp parse_long_mantissa<float_::F64>(Slice<u8>);
extern template float_::BiasedFp parse_long_mantissa<float_::F32>(Slice<u8>);
extern template float_::BiasedFp parse_long_mantissa<float_::F16>(Slice<u8>);

}  // namespace vela::core::num::dec2flt::slow
