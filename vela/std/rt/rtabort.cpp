#include "vela/std/rt/rtabort.h"

#include "vela/core/fmt/fixed_buffer.h"
#include "vela/std/process/exit.h"
#include "vela/std/sys/pal/unix/os.h"

namespace vela::std::rt {

void rtprintpanic(Str text) {
  sys::pal::unix::os::write_all_raw(2, text.data(), text.len());
}

core::fmt::Result RawStderr::write_str(Str s) {
  rtprintpanic(s);
  return core::fmt::ok();
}

void rtabort_pieces(Slice<Str> pieces) {
  // Assembled in one buffer so the line reaches descriptor 2 in one write when it fits.
  RawStderr err;
  core::fmt::write_buffered(err, [&](core::fmt::Write& out) {
    VELA_FMT_TRY(out.write_str("fatal runtime error: "));
    for (Str s : pieces) VELA_FMT_TRY(out.write_str(s));
    return out.write_str(", aborting\n");
  });
  process::abort();
}

void rtabort(Str message) {
  rtabort_pieces(Slice<Str>(&message, 1));
}

}  // namespace vela::std::rt
