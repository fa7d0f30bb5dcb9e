// A format string's text is at most 65535 bytes long.
// expect: format_error_format_string_longer_than_65535_bytes
#include "vela/format.h"

#define T4(x) x x x x
#define T65536(x) T4(T4(T4(T4(T4(T4(T4(T4(x))))))))

void f() {
  (void)vela::format(T65536("x"));
}
