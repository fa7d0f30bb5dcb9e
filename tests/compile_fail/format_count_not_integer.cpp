// A precision taken from an argument needs an integer argument.
// expect: format_error_count_argument_is_not_an_integer
#include "vela/format.h"

void f() {
  (void)vela::format("{:.*}", "3", 5);
}
