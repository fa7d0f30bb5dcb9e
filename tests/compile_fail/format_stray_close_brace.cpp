// A single '}' is not literal text; it must be written "}}".
// expect: format_error_unmatched_close_brace
#include "vela/format.h"

void f() {
  (void)vela::format("a } b");
}
