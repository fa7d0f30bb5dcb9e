// The kernels of kernels.h for the processors with AVX-512 F and BW.
//
// Built with -mavx512f -mavx512bw (see cmake/library.cmake); includes only the
// compiler's headers and the kernel templates (kernels.h says why).

#include "vela/core/str/simd/kernels.h"
#include "vela/core/str/simd/scan_kernel.h"
#include "vela/core/str/simd/utf8_kernel.h"
#include "vela/core/str/simd/vec_avx512.h"

namespace vela::core::str::simd::avx512 {

::std::size_t utf8_valid_prefix(const ::std::uint8_t* p, ::std::size_t len) {
  return simd::utf8_valid_prefix<Avx512, LookupCheck<Avx512>>(p, len);
}

::std::size_t count_chars(const ::std::uint8_t* p, ::std::size_t len) {
  return simd::count_chars<Avx512>(p, len);
}

::std::size_t find_byte(const ::std::uint8_t* p, ::std::size_t len, ::std::uint8_t x) {
  return simd::find_byte<Avx512>(p, len, x);
}

::std::size_t rfind_byte(const ::std::uint8_t* p, ::std::size_t len, ::std::uint8_t x) {
  return simd::rfind_byte<Avx512>(p, len, x);
}

::std::size_t skip_plain(const ::std::uint8_t* p, ::std::size_t len, bool single_quote) {
  return simd::skip_plain<Avx512>(p, len, single_quote);
}

}  // namespace vela::core::str::simd::avx512
