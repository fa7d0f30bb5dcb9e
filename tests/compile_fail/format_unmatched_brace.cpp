// An opening brace without its placeholder end does not compile.
// expect: format_error_
#include "vela/format.h"

void f() {
  (void)vela::format("value: {", 1);
}
