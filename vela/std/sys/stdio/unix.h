// The raw standard streams: descriptors 0, 1 and 2, never closed by the library.
//
// Each operation is one C library call on the fixed descriptor, with the length cut to
// READ_LIMIT and the slice list to MAX_IOV like every descriptor call; none retries EINTR, and
// each blocks as the descriptor does. A closed descriptor fails with EBADF, which the portable
// stream layer turns into end of input or a silent success (`is_ebadf`).
#pragma once

#include "vela/core/io/borrowed_buf.h"
#include "vela/slice.h"
#include "vela/std/io/error.h"
#include "vela/std/io/io_slice.h"
#include "vela/types.h"

#ifdef unix
#undef unix
#endif

namespace vela::std::sys::stdio::unix {

inline constexpr i32 STDIN_FD = 0;
inline constexpr i32 STDOUT_FD = 1;
inline constexpr i32 STDERR_FD = 2;

struct Stdin {
  io::Result<usize> read(MutSlice<u8> buf) const;
  io::Result<Unit> read_buf(core::io::BorrowedCursor cursor) const;
  io::Result<usize> read_vectored(MutSlice<io::IoSliceMut> bufs) const;
};

// Writes to descriptor 1 (Stdout) or 2 (Stderr).
struct Output {
  i32 fd;
  io::Result<usize> write(Slice<u8> buf) const;
  io::Result<usize> write_vectored(Slice<io::IoSlice> bufs) const;
};

// Whether the error is EBADF: the standard descriptor is closed.
bool is_ebadf(const io::Error& e);

}  // namespace vela::std::sys::stdio::unix
