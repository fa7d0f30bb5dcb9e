/*
 * Shortens a String from its end, cutting only at character boundaries so that the bytes stay
 * valid UTF-8.
 */
#include "vela/alloc/string/string.h"

#include "vela/core/panicking/panic.h"

namespace vela::alloc::string {

Option<char32_t> String::pop() {
  usize n = vec_.len();
  if (n == 0) return None;
  const u8* p = vec_.data();
  usize start = n - 1;
  while (start > 0 && (p[start] & 0xC0) == 0x80) --start;
  u32 c = p[start];
  usize width = n - start;
  if (width > 1) {
    // Keeps the lead byte's payload bits: for 0xC3 0xA9 the width is 2, 0xC3 & 0x1F is 3, and the
    // loop yields 0xE9.
    c &= 0x7Fu >> width;
    for (usize i = start + 1; i < n; ++i) c = (c << 6) | (p[i] & 0x3F);
  }
  vec_.truncate(start);
  return static_cast<char32_t>(c);
}

void String::truncate(usize new_len) {
  if (new_len >= len()) return;
  if (!as_str().is_char_boundary(new_len))
    core::panicking::panic("assertion failed: self.is_char_boundary(new_len)");
  vec_.truncate(new_len);
}

}  // namespace vela::alloc::string
