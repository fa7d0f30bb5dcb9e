// Text sinks for panic reports: descriptor 2 written raw, and a fixed stack buffer.
#pragma once

#include "vela/core/fmt/write.h"
#include "vela/core/str/str.h"
#include "vela/types.h"

namespace vela::std::panicking::report {

// Each write goes straight to descriptor 2 (no stream object, no lock); failures are ignored,
// because a closed or failing standard error must never stop a panic.
class RawStderr final : public core::fmt::Write {
 public:
  core::fmt::Result write_str(Str s) override;
};

// A stack buffer that fails once the text no longer fits.
template <usize N>
class FixedBuffer final : public core::fmt::Write {
 public:
  core::fmt::Result write_str(Str s) override {
    if (s.len() > N - len_) return core::fmt::err();
    __builtin_memcpy(buf_ + len_, s.data(), s.len());
    len_ += s.len();
    return core::fmt::ok();
  }
  Str text() const { return Str(buf_, len_); }

 private:
  char buf_[N];
  usize len_ = 0;
};

// Renders `render(sink)` into a 512-byte buffer and writes it with one write-all call; text
// that does not fit is rendered again straight into `out`, in several writes.
template <class Render>
void write_buffered(core::fmt::Write& out, Render render) {
  FixedBuffer<512> buffer;
  if (render(buffer).is_ok()) {
    (void)out.write_str(buffer.text());
  } else {
    (void)render(out);
  }
}

// The decimal form of `n` inside `buf`.
Str decimal(u64 n, char (&buf)[20]);

// The calling thread's operating-system id.
u64 os_thread_id();

}  // namespace vela::std::panicking::report
