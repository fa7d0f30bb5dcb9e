// RandomSource: the trait of a source of random bytes.
//
// A source specializes `RandomSource<T>` with `static void fill_bytes(T& source,
// MutSlice<u8> bytes)`, which fills every byte of `bytes`. The operating system's source is
// std's DefaultRandomSource (vela/std/random/default_random_source.h).
#pragma once

#include "vela/slice.h"
#include "vela/types.h"

namespace vela::core::random {

template <class T>
struct RandomSource;

// Fills `bytes` from `source` through its RandomSource implementation.
template <class T>
void fill_bytes(T& source, MutSlice<u8> bytes) {
  RandomSource<T>::fill_bytes(source, bytes);
}

}  // namespace vela::core::random
