// read2: reads two pipes to their ends at once, so that a writer filling one while the reader
// waits on the other cannot stall both (a child writing much to stderr while its parent reads
// stdout).
//
// Both descriptors become non-blocking and one poll waits for either. Each wake-up drains what
// is there; when one pipe ends, the other is made blocking again and read straight to its end,
// with no more polls. EINTR from poll and the reads is retried. Both descriptors are closed
// when read2 returns, whatever the outcome; what was read before an error stays in the
// buffers.
#pragma once

#include "vela/alloc/vec/vec.h"
#include "vela/std/io/error.h"
#include "vela/std/sys/fd/unix.h"

#ifdef unix
#undef unix
#endif

namespace vela::std::sys::pipe {

io::Result<Unit> read2(fd::unix::FileDesc out, ::vela::alloc::vec::Vec<u8>& out_buf,
                       fd::unix::FileDesc err, ::vela::alloc::vec::Vec<u8>& err_buf);

}  // namespace vela::std::sys::pipe
