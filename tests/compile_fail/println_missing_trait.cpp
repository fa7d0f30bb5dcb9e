// println checks its format string and arguments at compile time, like format: an argument
// without the trait its placeholder names does not compile.
// expect: format_error_argument_lacks_the_trait_its_placeholder_names
#include "vela/print.h"

struct NoDisplay {};

void f() {
  vela::println("value {}", NoDisplay{});
}
