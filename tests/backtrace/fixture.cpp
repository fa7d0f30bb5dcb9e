// A shared object that the backtrace tests open with dlopen, built twice (plain debug sections
// and compressed ones, -gz): frames in an object that was not loaded at start-up, and a frame
// holding three functions, two of them inlined into the third.
//
// The tests find the lines they expect by the "line:" comments.
#include "vela/std/backtrace/backtrace.h"

#define FIXTURE_EXPORT extern "C" __attribute__((visibility("default")))

// Calls cb(data) from a frame of its own.
FIXTURE_EXPORT __attribute__((noinline)) void fixture_call(void (*cb)(void*), void* data) {
  cb(data);  // line: call
  __asm__ volatile("" ::: "memory");
}

namespace {

[[gnu::always_inline]] inline void inline_c(vela::Backtrace* out) {
  *out = vela::Backtrace::force_capture();  // line: inline_c
  __asm__ volatile("" ::: "memory");
}

[[gnu::always_inline]] inline void inline_b(vela::Backtrace* out) {
  inline_c(out);  // line: inline_b
  __asm__ volatile("" ::: "memory");
}

}  // namespace

// Captures into `out` from inside inline_c, inlined into inline_b, inlined into this function.
FIXTURE_EXPORT __attribute__((noinline)) void fixture_three_inlined(vela::Backtrace* out) {
  inline_b(out);  // line: outer
  __asm__ volatile("" ::: "memory");
}
