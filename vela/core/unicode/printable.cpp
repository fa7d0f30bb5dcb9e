// The printable test over the generated per-plane tables.
#include "vela/core/unicode/printable.h"

#include "vela/core/unicode/tables.h"
#include "vela/types.h"

namespace vela::core::unicode::printable {

namespace {

// One plane: first the singletons, listed by upper byte in ascending order, then the
// alternating run lengths of printable and unprintable code points from the plane's start.
template <usize UPPERS, usize LOWERS, usize RUNS>
bool check(u32 x, const SingletonGroup (&uppers)[UPPERS], const u8 (&lowers)[LOWERS],
           const u8 (&runs)[RUNS]) {
  const u8 upper = static_cast<u8>(x >> 8);
  const u8 lower = static_cast<u8>(x);
  usize start = 0;
  for (const SingletonGroup& group : uppers) {
    const usize end = start + group.count;
    if (group.upper == upper) {
      for (usize i = start; i < end; ++i) {
        if (lowers[i] == lower) return false;
      }
    } else if (group.upper > upper) {
      break;
    }
    start = end;
  }

  i32 remaining = static_cast<i32>(x);
  bool printable = true;
  usize i = 0;
  while (i < RUNS) {
    i32 length = runs[i++];
    if (length & 0x80) {
      // A two-byte length; the generator never ends the list on a first byte.
      length = ((length & 0x7F) << 8) | runs[i++];
    }
    remaining -= length;
    if (remaining < 0) break;
    printable = !printable;
  }
  return printable;
}

}  // namespace

bool is_printable(char32_t c) {
  const u32 x = static_cast<u32>(c);
  if (x < 0x20) return false;
  if (x < 0x7F) return true;
  if (x < 0x10000) return check(x, SINGLETONS0U, SINGLETONS0L, NORMAL0);
  if (x < 0x20000) return check(x & 0xFFFF, SINGLETONS1U, SINGLETONS1L, NORMAL1);
  if (x >= 0x110000) return false;  // no character at all
  for (const CodePointRange& r : UNPRINTABLE_HIGH) {
    if (x >= r.start && x < r.end) return false;
  }
  return true;
}

}  // namespace vela::core::unicode::printable
