// The vectorized text and byte kernels, one set per instruction-set level.
//
// Each kernel file is compiled for its own level (kernels_avx2.cpp with AVX2 enabled, and so
// on), so this header and the kernel files include nothing but the compiler's headers: an
// inline function of the library emitted from such a file could otherwise be the copy the
// linker keeps for the whole library, and fault on a processor without that level. Callers
// reach the kernels through the table in dispatch.h, after asking the level.
//
// Every kernel returns exactly what the plain path returns for the same input:
//   utf8_valid_prefix  len when p[0..len) is valid UTF-8; otherwise a character boundary at
//                      or before the first error (p[0..boundary) is valid), from which the
//                      plain walk locates the error;
//   count_chars        the number of bytes that are not continuation bytes (80-BF);
//   find_byte          the first index of x, or len when there is none;
//   rfind_byte         the last index of x, or len when there is none;
//   skip_plain         the first index of a byte that Debug of text must look at (below 20h,
//                      7Fh and above, the backslash, the double quote and, with single_quote,
//                      the single quote), or len.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vela::core::str::simd::sse2 {
::std::size_t utf8_valid_prefix(const ::std::uint8_t* p, ::std::size_t len);
::std::size_t count_chars(const ::std::uint8_t* p, ::std::size_t len);
::std::size_t find_byte(const ::std::uint8_t* p, ::std::size_t len, ::std::uint8_t x);
::std::size_t rfind_byte(const ::std::uint8_t* p, ::std::size_t len, ::std::uint8_t x);
::std::size_t skip_plain(const ::std::uint8_t* p, ::std::size_t len, bool single_quote);
}  // namespace vela::core::str::simd::sse2

namespace vela::core::str::simd::avx2 {
::std::size_t utf8_valid_prefix(const ::std::uint8_t* p, ::std::size_t len);
::std::size_t count_chars(const ::std::uint8_t* p, ::std::size_t len);
::std::size_t find_byte(const ::std::uint8_t* p, ::std::size_t len, ::std::uint8_t x);
::std::size_t rfind_byte(const ::std::uint8_t* p, ::std::size_t len, ::std::uint8_t x);
::std::size_t skip_plain(const ::std::uint8_t* p, ::std::size_t len, bool single_quote);
}  // namespace vela::core::str::simd::avx2

namespace vela::core::str::simd::avx512 {
::std::size_t utf8_valid_prefix(const ::std::uint8_t* p, ::std::size_t len);
::std::size_t count_chars(const ::std::uint8_t* p, ::std::size_t len);
::std::size_t find_byte(const ::std::uint8_t* p, ::std::size_t len, ::std::uint8_t x);
::std::size_t rfind_byte(const ::std::uint8_t* p, ::std::size_t len, ::std::uint8_t x);
::std::size_t skip_plain(const ::std::uint8_t* p, ::std::size_t len, bool single_quote);
}  // namespace vela::core::str::simd::avx512
