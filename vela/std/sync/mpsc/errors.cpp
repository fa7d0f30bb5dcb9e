/*
 * Holds the message wording and the calls into the formatter as plain functions, so the error
 * templates for every T share one copy.
 */
#include "vela/std/sync/mpsc/errors.h"

#include "vela/core/fmt/formatter.h"

namespace vela::std::sync::mpsc {

Str recv_error_text() {
  return "receiving on a closed channel";
}
Str try_recv_error_text(TryRecvError e) {
  return e == TryRecvError::Empty ? Str("receiving on an empty channel")
                                  : Str("receiving on a closed channel");
}
Str recv_timeout_error_text(RecvTimeoutError e) {
  return e == RecvTimeoutError::Timeout ? Str("timed out waiting on channel")
                                        : Str("channel is empty and sending half is closed");
}
Str send_error_text() {
  return "sending on a closed channel";
}
// Takes a bool because Kind is nested in TrySendError, making it a different type for each T;
// false means disconnected.
Str try_send_error_text(bool full) {
  return full ? Str("sending on a full channel") : Str("sending on a closed channel");
}
Str send_timeout_error_text(bool timeout) {
  return timeout ? Str("timed out waiting on send operation")
                 : Str("sending on a disconnected channel");
}
// Used by the Display implementations.
core::fmt::Result pad_text(core::fmt::Formatter& f, Str text) {
  return f.pad(text);
}
// Used by the Debug implementations, whose names bypass pad.
core::fmt::Result write_text(core::fmt::Formatter& f, Str text) {
  return f.write_str(text);
}

}  // namespace vela::std::sync::mpsc
