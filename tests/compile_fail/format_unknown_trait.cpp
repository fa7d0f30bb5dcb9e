// Only the known trait letters follow the options.
// expect: format_error_unknown_trait_letter
#include "vela/format.h"

void f() {
  (void)vela::format("{:q}", 1);
}
