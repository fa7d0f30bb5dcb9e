// The kernels of kernels.h for the baseline processor (SSE2).
//
// Built with the library's ordinary flags (see cmake/library.cmake); includes only the
// compiler's headers and the kernel templates (kernels.h says why).

#include "vela/core/str/simd/kernels.h"
#include "vela/core/str/simd/scan_kernel.h"
#include "vela/core/str/simd/utf8_kernel.h"
#include "vela/core/str/simd/vec_sse2.h"

namespace vela::core::str::simd::sse2 {

::std::size_t utf8_valid_prefix(const ::std::uint8_t* p, ::std::size_t len) {
  return simd::utf8_valid_prefix<Sse2, RangeCheck<Sse2>>(p, len);
}

::std::size_t count_chars(const ::std::uint8_t* p, ::std::size_t len) {
  return simd::count_chars<Sse2>(p, len);
}

::std::size_t find_byte(const ::std::uint8_t* p, ::std::size_t len, ::std::uint8_t x) {
  return simd::find_byte<Sse2>(p, len, x);
}

::std::size_t rfind_byte(const ::std::uint8_t* p, ::std::size_t len, ::std::uint8_t x) {
  return simd::rfind_byte<Sse2>(p, len, x);
}

::std::size_t skip_plain(const ::std::uint8_t* p, ::std::size_t len, bool single_quote) {
  return simd::skip_plain<Sse2>(p, len, single_quote);
}

}  // namespace vela::core::str::simd::sse2
