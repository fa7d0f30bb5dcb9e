// A fixed buffer as a formatting sink for the benchmarks, reset by the caller before every
// conversion; it does no bounds check, so the texts must fit.
#pragma once

#include <cstring>

#include "vela/core/fmt/write.h"

struct BufferSink final : vela::core::fmt::Write {
  char buf[256];
  size_t len = 0;
  vela::core::fmt::Result write_str(vela::Str s) override {
    std::memcpy(buf + len, s.data(), s.len());
    len += s.len();
    return vela::core::fmt::ok();
  }
};
