// Every argument must be used.
// expect: format_error_argument_never_used
#include "vela/format.h"

void f() {
  (void)vela::format("{}", 1, 2);
}
