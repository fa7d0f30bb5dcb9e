// Beyond 512 bytes, a format string holds at most 255 placeholders and escaped braces.
// expect: format_error_more_than_255_placeholders_and_escaped_braces
#include "vela/format.h"

#define T4(x) x x x x
#define T256(x) T4(T4(T4(T4(x))))

void f() {
  (void)vela::format(T256("{0}"), 1);
}
