// An argument whose type lacks the trait its placeholder names does not compile.
// expect: format_error_argument_lacks_the_trait
#include "vela/format.h"

struct Opaque {};

void f() {
  (void)vela::format("{:x}", Opaque{});
}
