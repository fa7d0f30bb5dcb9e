#include "vela/std/rt/rtabort.h"

#include "vela/std/process/exit.h"
#include "vela/std/sys/pal/unix/os.h"

namespace vela::std::rt {

void rtprintpanic(Str text) {
  sys::pal::unix::os::write_all_raw(2, text.data(), text.len());
}

void rtabort_pieces(Slice<Str> pieces) {
  // Assembled in one buffer so the line reaches descriptor 2 in one write when it fits.
  char buf[512];
  usize len = 0;
  auto put = [&](Str s) {
    for (char c : s) {
      if (len == sizeof buf) {
        rtprintpanic(Str(buf, len));
        len = 0;
      }
      buf[len++] = c;
    }
  };
  put("fatal runtime error: ");
  for (Str s : pieces) put(s);
  put(", aborting\n");
  rtprintpanic(Str(buf, len));
  process::abort();
}

void rtabort(Str message) {
  rtabort_pieces(Slice<Str>(&message, 1));
}

}  // namespace vela::std::rt
