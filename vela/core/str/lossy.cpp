// The lossy chunker: the scan stops at the first byte that cannot continue the current
// sequence, and that byte starts the next chunk.

#include "vela/core/str/lossy.h"

#include "vela/core/str/simd/dispatch.h"
#include "vela/core/str/validations.h"

namespace vela::core::str::lossy {

using validations::is_continuation;
using validations::is_valid_second_byte;
using validations::UTF8_CHAR_WIDTH;

Option<Utf8Chunk> Utf8Chunks::next() {
  if (source_.is_empty()) return None;
  const u8* s = source_.data();
  const usize len = source_.len();
  usize i = 0;
  // Validate ahead with the vector kernels; the scan below walks only from where they stop.
  if (len >= 16) {
    const simd::Level level = simd::level();
    if (level != simd::Level::Scalar) i = simd::kernels(level).utf8_valid_prefix(s, len);
  }
  usize valid_up_to = i;
  // Accepts the byte at i when `ok` holds for it; a byte past the end never does.
  auto take = [&](auto ok) {
    if (i < len && ok(s[i])) {
      ++i;
      return true;
    }
    return false;
  };
  while (i < len) {
    const u8 lead = s[i++];
    if (lead >= 0x80) {
      auto second = [lead](u8 b) { return is_valid_second_byte(lead, b); };
      auto cont = [](u8 b) { return is_continuation(b); };
      bool complete = false;
      switch (UTF8_CHAR_WIDTH[lead]) {
        case 2:
          complete = take(cont);
          break;
        case 3:
          complete = take(second) && take(cont);
          break;
        case 4:
          complete = take(second) && take(cont) && take(cont);
          break;
        default:
          break;
      }
      if (!complete) break;
    }
    valid_up_to = i;
  }
  Utf8Chunk chunk(Str::from_utf8_unchecked(Slice<u8>(s, valid_up_to)),
                  Slice<u8>(s + valid_up_to, i - valid_up_to));
  source_ = Slice<u8>(s + i, len - i);
  return chunk;
}

}  // namespace vela::core::str::lossy
