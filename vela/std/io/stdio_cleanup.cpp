// Standard streams are not built yet, so the library holds no buffered standard output to
// flush; this is the runtime cleanup's call site for them.
#include "vela/std/io/stdio_cleanup.h"

namespace vela::std::io::stdio {

void cleanup() {}

}  // namespace vela::std::io::stdio
