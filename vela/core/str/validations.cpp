// UTF-8 validation with a two-word ASCII step.

#include "vela/core/str/validations.h"

#include "vela/core/slice/word.h"

#include "vela/core/str/simd/dispatch.h"

namespace vela::core::str::validations {

namespace {

Result<Unit, error::Utf8Error> invalid(usize start, u8 error_len) {
  return Err(error::Utf8Error(start, Some(error_len)));
}

Result<Unit, error::Utf8Error> incomplete(usize start) {
  return Err(error::Utf8Error(start, None));
}

}  // namespace

namespace {

// The exact error for the sequence at `start`, which the scan found broken: how many of its
// bytes were acceptable, or that the input ended inside it.
[[gnu::cold, gnu::noinline]] Result<Unit, error::Utf8Error> sequence_error(const u8* v, usize len,
                                                                           usize start) {
  const u8 first = v[start];
  const usize width = UTF8_CHAR_WIDTH[first];
  if (width == 0) return invalid(start, 1);
  for (usize k = 1; k < width; ++k) {
    if (start + k >= len) return incomplete(start);
    const bool ok =
        k == 1 ? is_valid_second_byte(first, v[start + 1]) : is_continuation(v[start + k]);
    if (!ok) return invalid(start, static_cast<u8>(k));
  }
  return Ok();  // not reached: the sequence is whole and valid
}

}  // namespace

Result<Unit, error::Utf8Error> run_utf8_validation(Slice<u8> bytes) {
  const u8* v = bytes.data();
  const usize len = bytes.len();
  // The word loop needs 16 bytes ahead of i; below that it never runs.
  const usize blocks_end = len >= 16 ? len - 15 : 0;
  usize i = 0;
  // The vector kernels confirm a valid prefix; the walk below then locates the first error.
  if (len >= 16) {
    const simd::Level level = simd::level();
    if (level != simd::Level::Scalar) {
      i = simd::kernels(level).utf8_valid_prefix(v, len);
      if (i == len) return Ok();
    }
  }
  while (i < len) {
    const u8 first = v[i];
    if (first >= 0x80) {
      // A lead byte, then its following bytes checked against the accepted ranges: the
      // second one by the lead byte's own range, the rest as continuation bytes.
      const usize width = UTF8_CHAR_WIDTH[first];
      if (width == 0 || i + width > len || !is_valid_second_byte(first, v[i + 1]))
        return sequence_error(v, len, i);
      for (usize k = 2; k < width; ++k)
        if (!is_continuation(v[i + k])) return sequence_error(v, len, i);
      i += width;
      continue;
    }
    // ASCII, byte by byte. Once a run has gone on for 16 bytes it is likely to go on: from the
    // next 8-byte aligned position, two words per step while neither has a byte with its top
    // bit set, then byte by byte to the end of the run. Short runs (text where most words
    // hold a non-ASCII letter) never pay for the alignment and word tests.
    const usize run_start = i;
    do {
      ++i;
      if (i - run_start == 16) {
        while (i < len && v[i] < 0x80 && !slice::word::is_aligned(v + i)) ++i;
        if (i < len && v[i] < 0x80) {
          while (i < blocks_end) {
            if (!slice::word::is_ascii(slice::word::load(v + i) | slice::word::load(v + i + 8)))
              break;
            i += 16;
          }
          while (i < len && v[i] < 0x80) ++i;
        }
        break;
      }
    } while (i < len && v[i] < 0x80);
  }
  return Ok();
}

}  // namespace vela::core::str::validations

namespace vela::core::str::converts {

Result<Str, error::Utf8Error> from_utf8(Slice<u8> v) {
  auto checked = validations::run_utf8_validation(v);
  if (checked.is_err()) return Err(checked.error());
  return Ok(Str::from_utf8_unchecked(v));
}

Result<Str, error::Utf8Error> from_utf8_mut(MutSlice<u8> v) {
  return from_utf8(v.as_slice());
}

}  // namespace vela::core::str::converts
