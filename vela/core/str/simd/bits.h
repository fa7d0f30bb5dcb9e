// Bit positions in lane masks, for the kernels.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vela::core::str::simd {
namespace {

// The lowest and highest set bit of a non-zero mask.
inline ::std::size_t lowest_bit(::std::uint64_t m) {
  return static_cast<::std::size_t>(__builtin_ctzll(m));
}
inline ::std::size_t highest_bit(::std::uint64_t m) {
  return 63 - static_cast<::std::size_t>(__builtin_clzll(m));
}

}  // namespace
}  // namespace vela::core::str::simd
