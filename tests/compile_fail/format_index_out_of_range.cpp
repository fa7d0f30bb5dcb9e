// A position past the last argument does not compile.
// expect: format_error_argument_index_out_of_range
#include "vela/format.h"

void f() {
  (void)vela::format("{0} {1}", 1);
}
