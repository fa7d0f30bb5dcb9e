// A fixed stack buffer as a formatting sink, for output on the fatal paths.
//
// Panic reports, allocation-failure messages and fatal runtime errors are rendered while the
// heap may have just failed or the process is about to end: they go into a buffer on the
// stack and reach descriptor 2 in one write when they fit. Numbers in them come from
// core::fmt::format_into (vela/core/num/fmt_int.h), the one decimal writer that needs no heap.
#pragma once

#include "vela/core/fmt/error.h"
#include "vela/core/fmt/write.h"
#include "vela/core/str/str.h"
#include "vela/types.h"

namespace vela::core::fmt {

// A stack buffer that fails once the text no longer fits (and then holds what did fit).
template <usize N>
class FixedBuffer final : public Write {
 public:
  Result write_str(Str s) override {
    if (s.len() > N - len_) return err();
    __builtin_memcpy(buf_ + len_, s.data(), s.len());
    len_ += s.len();
    return ok();
  }
  Str text() const { return Str(buf_, len_); }

 private:
  char buf_[N];
  usize len_ = 0;
};

// Renders `render(sink)` into a 512-byte stack buffer and writes it to `out` in one call; text
// that does not fit is rendered again straight into `out`, in several writes. The bytes that
// reach `out` are the same either way.
template <class Render>
void write_buffered(Write& out, Render render) {
  FixedBuffer<512> buffer;
  if (render(buffer).is_ok()) {
    (void)out.write_str(buffer.text());
  } else {
    (void)render(out);
  }
}

}  // namespace vela::core::fmt
