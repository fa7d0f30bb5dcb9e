#include "vela/std/rt/rtabort.h"

#include <errno.h>
#include <unistd.h>

#include "vela/std/process/exit.h"

namespace vela::std::rt {

void rtprintpanic(Str text) {
  const char* p = text.data();
  usize left = text.len();
  while (left != 0) {
    usize chunk = left > static_cast<usize>(INT64_MAX) ? static_cast<usize>(INT64_MAX) : left;
    ssize_t n = ::write(2, p, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (n == 0) return;
    p += n;
    left -= static_cast<usize>(n);
  }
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
