// ExitStatus: how a child ended, as the raw wait status the kernel reports, read with the
// POSIX rules; ExitStatusError: a status that is not success.
//
//   s & 0x7F == 0            exited, code (s >> 8) & 0xFF
//   low 7 bits 1 .. 0x7E     killed by signal s & 0x7F, core dumped when s & 0x80
//   s & 0xFF == 0x7F         stopped by signal (s >> 8) & 0xFF
//   s == 0xFFFF              continued
//
// Only 0 is success, so a stop or a signal is an error too. The raw value goes in and out
// unchanged (`from_raw`, `into_raw`), so any 32-bit value can be held and displayed; one that
// fits none of the rows above displays as "unrecognised wait status".
#pragma once

#include "vela/core/fmt/formatter.h"
#include "vela/core/num/nonzero.h"
#include "vela/core/option/option.h"
#include "vela/core/result/result.h"
#include "vela/core/str/str.h"
#include "vela/types.h"

#ifdef unix
#undef unix
#endif

namespace vela::std::sys::process::unix {

class ExitStatusError;

class ExitStatus {
 public:
  constexpr ExitStatus() = default;
  static constexpr ExitStatus from_raw(i32 raw) { return ExitStatus(raw); }
  constexpr i32 into_raw() const { return raw_; }

  constexpr bool success() const { return raw_ == 0; }
  constexpr bool exited() const { return (raw_ & 0x7F) == 0; }
  constexpr bool signaled() const {
    // One more than the low seven bits, as a signed byte, halved: positive exactly for
    // 1 .. 0x7E (0 is an exit, 0x7F a stop).
    return static_cast<i8>(static_cast<i8>((raw_ & 0x7F) + 1) >> 1) > 0;
  }
  constexpr bool stopped() const { return (raw_ & 0xFF) == 0x7F; }

  // The exit code, when the child exited.
  [[nodiscard]] constexpr Option<i32> code() const {
    if (!exited()) return None;
    return Option<i32>((raw_ >> 8) & 0xFF);
  }
  // The signal that killed the child.
  [[nodiscard]] constexpr Option<i32> signal() const {
    if (!signaled()) return None;
    return Option<i32>(raw_ & 0x7F);
  }
  [[nodiscard]] constexpr bool core_dumped() const { return signaled() && (raw_ & 0x80) != 0; }
  // The signal that stopped the child (a status reported for a traced or stopped child).
  [[nodiscard]] constexpr Option<i32> stopped_signal() const {
    if (!stopped()) return None;
    return Option<i32>((raw_ >> 8) & 0xFF);
  }
  // Whether the child was resumed by SIGCONT.
  [[nodiscard]] constexpr bool continued() const { return raw_ == 0xFFFF; }

  // Success, or the status as an error.
  [[nodiscard]] core::result::Result<Unit, ExitStatusError> exit_ok() const;

  friend constexpr bool operator==(ExitStatus a, ExitStatus b) { return a.raw_ == b.raw_; }

 private:
  constexpr explicit ExitStatus(i32 raw) : raw_(raw) {}
  i32 raw_ = 0;
};

// A status known not to be success.
class ExitStatusError {
 public:
  // Panics with "<ExitStatusError as ExitStatusExt>::from_raw(0) but zero is not an error"
  // for 0.
  static ExitStatusError from_raw(i32 raw);
  constexpr i32 into_raw() const { return raw_; }
  constexpr ExitStatus into_status() const { return ExitStatus::from_raw(raw_); }

  // The exit code (never 0 here) when the child exited; none for a signal or a stop.
  [[nodiscard]] constexpr Option<i32> code() const { return into_status().code(); }
  // The same code as a NonZero.
  [[nodiscard]] constexpr Option<core::num::NonZero<i32>> code_nonzero() const {
    Option<i32> c = code();
    if (c.is_none()) return None;
    return Option<core::num::NonZero<i32>>(core::num::NonZero<i32>::new_unchecked(*c));
  }
  [[nodiscard]] constexpr Option<i32> signal() const { return into_status().signal(); }
  [[nodiscard]] constexpr bool core_dumped() const { return into_status().core_dumped(); }
  [[nodiscard]] constexpr Option<i32> stopped_signal() const {
    return into_status().stopped_signal();
  }
  [[nodiscard]] constexpr bool continued() const { return into_status().continued(); }

  friend constexpr bool operator==(ExitStatusError a, ExitStatusError b) {
    return a.raw_ == b.raw_;
  }

 private:
  friend class ExitStatus;
  constexpr explicit ExitStatusError(i32 raw) : raw_(raw) {}
  i32 raw_;
};

inline core::result::Result<Unit, ExitStatusError> ExitStatus::exit_ok() const {
  if (raw_ == 0) return Ok();
  return Err(ExitStatusError(raw_));
}

// The text after a signal number: " (SIGKILL)" for 9, and empty for numbers without a name
// (0 and the real-time signals from 32 on).
Str signal_suffix(i32 signal);

}  // namespace vela::std::sys::process::unix

namespace vela::core::fmt {
// "exit status: 1", "signal: 9 (SIGKILL)", "signal: 11 (SIGSEGV) (core dumped)",
// "stopped (not terminated) by signal: 19 (SIGSTOP)", "continued (WIFCONTINUED)", or
// "unrecognised wait status: 255 0xff".
template <>
struct Display<::vela::std::sys::process::unix::ExitStatus> {
  static Result fmt(const ::vela::std::sys::process::unix::ExitStatus& s, Formatter& f);
};
// ExitStatus(unix_wait_status(256))
template <>
struct Debug<::vela::std::sys::process::unix::ExitStatus> {
  static Result fmt(const ::vela::std::sys::process::unix::ExitStatus& s, Formatter& f);
};
// "process exited unsuccessfully: " and the status's text.
template <>
struct Display<::vela::std::sys::process::unix::ExitStatusError> {
  static Result fmt(const ::vela::std::sys::process::unix::ExitStatusError& e, Formatter& f);
};
// ExitStatusError(unix_wait_status(256))
template <>
struct Debug<::vela::std::sys::process::unix::ExitStatusError> {
  static Result fmt(const ::vela::std::sys::process::unix::ExitStatusError& e, Formatter& f);
};
}  // namespace vela::core::fmt
