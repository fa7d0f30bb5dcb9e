// A Result that is dropped unlooked-at is diagnosed: the error it may hold would go unseen.
// expect: ignoring return
#pragma GCC diagnostic error "-Wunused-result"
#include "vela/str.h"

void parse_and_forget() {
  vela::Str("12").parse<int>();
}
