// The process-wide backtrace lock and the live backtrace printer.
//
// Every stack walk and every symbol resolution runs under this lock, and the default panic
// hook holds it for its whole report, so the reports of concurrent panics do not interleave.
// It is a poisoning mutex whose poison is ignored: a thread that panicked while holding it
// marks it, and the next taker uses it all the same.
//
//   auto guard = sys::backtrace::lock();
//   (void)guard.print(err, backtrace::PrintFmt::Short);
#pragma once

#include "vela/core/fmt/error.h"
#include "vela/core/fmt/write.h"
#include "vela/std/backtrace/print_fmt.h"
#include "vela/types.h"

namespace vela::std::sys::backtrace {

class BacktraceLock;

// Takes the lock. A thread that already holds it (a panic raised while the holder walks or
// resolves, whose report then takes the lock again) gets a guard that does not own it, rather
// than waiting for itself forever.
[[nodiscard]] BacktraceLock lock();

class [[nodiscard]] BacktraceLock {
 public:
  BacktraceLock(BacktraceLock&& o) noexcept : owns_(o.owns_) { o.owns_ = false; }
  BacktraceLock& operator=(BacktraceLock&&) = delete;
  ~BacktraceLock();

  // The live backtrace of the calling thread in `format`, as "{}" of a DisplayBacktrace, with
  // one formatted write to `w`. A write error stops the printing and is returned.
  core::fmt::Result print(core::fmt::Write& w, std::backtrace::PrintFmt format) const;

  // "stack backtrace:", the frames in the print form, and in short form the closing note.
  // Walks and resolves the calling thread's stack when formatted; the lock must be held.
  struct DisplayBacktrace {
    std::backtrace::PrintFmt format;
  };

 private:
  friend BacktraceLock lock();
  explicit BacktraceLock(bool owns) : owns_(owns) {}
  bool owns_;
};

}  // namespace vela::std::sys::backtrace

namespace vela::core::fmt {
class Formatter;
template <class T>
struct Display;
template <>
struct Display<std::sys::backtrace::BacktraceLock::DisplayBacktrace> {
  static Result fmt(const std::sys::backtrace::BacktraceLock::DisplayBacktrace& d, Formatter& f);
};
}  // namespace vela::core::fmt
