/*
 * Emits the two instantiations that the header declares extern.
 */
#include "vela/core/num/bignum.h"

namespace vela::core::num::bignum {

template class BigNum<uint32_t, 40>;
template class BigNum<uint8_t, 3>;

}  // namespace vela::core::num::bignum
