// The standard-output step of the runtime's cleanup.
#pragma once

namespace vela::std::io::stdio {

// Flushes standard output and switches it to unbuffered, so nothing written later is lost.
void cleanup();

}  // namespace vela::std::io::stdio
