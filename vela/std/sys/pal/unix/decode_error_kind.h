// The errno table: the ErrorKind of a Linux error code.
#pragma once

#include "vela/std/io/error/error_kind.h"
#include "vela/types.h"

#ifdef unix
#undef unix
#endif

namespace vela::std::sys::pal::unix {

// The kind of `code`. EAGAIN and EWOULDBLOCK are one number on Linux; every code outside the
// table, zero and negative codes included, is Uncategorized.
io::error::ErrorKind decode_error_kind(i32 code);

}  // namespace vela::std::sys::pal::unix
