// writeln into a byte stream is checked like format: an argument that no placeholder uses
// does not compile.
// expect: format_error_argument_never_used
#include "vela/print.h"

void f(vela::std::io::Write& out) {
  (void)vela::writeln(out, "{}", 1, 2);
}
