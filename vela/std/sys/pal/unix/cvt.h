// cvt and cvt_r: the two helpers every system-call wrapper returns through.
//
// A C library call reports failure as -1 with the code in errno. `cvt` turns its return value
// into an io::Result, reading errno at once (on the calling thread, before anything else can
// change it). `cvt_r` is the one retry helper: it repeats the call while it fails with EINTR.
// A wrapper either retries through cvt_r, and says so in its header, or reports EINTR to its
// caller through cvt. close() is never retried: the descriptor is gone after the first call
// whatever it returned, and a retry could close a descriptor another thread has just opened.
#pragma once

#include <type_traits>

#include "vela/std/io/error.h"

#ifdef unix
#undef unix
#endif

namespace vela::std::sys::pal::unix {

// Ok(ret), or the thread's errno as an error when `ret` is -1.
template <class T>
requires ::std::is_integral_v<T> io::Result<T> cvt(T ret) {
  if (ret == static_cast<T>(-1)) return Err(io::Error::last_os_error());
  return Ok(ret);
}

// Calls `call()` until it returns anything but -1 with errno EINTR.
template <class F>
auto cvt_r(F&& call) -> io::Result<decltype(call())> {
  for (;;) {
    auto r = cvt(call());
    if (r.is_ok() || !r.error().is_interrupted()) return r;
  }
}

// A call that returns 0 on success and -1 on failure (close, fcntl F_SETFD, ...), as a unit
// result.
inline io::Result<Unit> cvt_unit(int ret) {
  if (ret == -1) return Err(io::Error::last_os_error());
  return Ok();
}

}  // namespace vela::std::sys::pal::unix
