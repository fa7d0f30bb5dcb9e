// Fatal runtime errors: "fatal runtime error: {message}, aborting\n" straight to descriptor 2,
// then SIGABRT. No hook runs, nothing unwinds, standard output is not flushed.
#pragma once

#include "vela/core/fmt/write.h"
#include "vela/core/str/str.h"

namespace vela::std::rt {

// Writes `text` to descriptor 2 with plain write calls: no stream object, no lock, retried on
// EINTR and after partial writes; any other failure ends the attempt silently.
void rtprintpanic(Str text);
// rtprintpanic as a formatting sink. Failures are ignored, because a closed or failing standard
// error must never stop a panic or an abort.
class RawStderr final : public core::fmt::Write {
 public:
  core::fmt::Result write_str(Str s) override;
};
[[noreturn]] void rtabort(Str message);
// As rtabort, with a message assembled from several pieces (for messages that carry values).
[[noreturn]] void rtabort_pieces(Slice<Str> pieces);

}  // namespace vela::std::rt
