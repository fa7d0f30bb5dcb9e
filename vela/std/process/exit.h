// Ending the process: through cleanup (exit) or at once (abort).
#pragma once

#include "vela/core/fmt/formatter.h"
#include "vela/types.h"

namespace vela::std::process {

// Runs the runtime's one-time cleanup (standard output flushed), lets exactly one thread pass,
// and calls the C library's exit. Destructors of the caller's frames do not run.
[[noreturn]] void exit(i32 code);
// SIGABRT now: nothing is flushed, no cleanup.
[[noreturn]] void abort();

// A process exit code: one byte.
class ExitCode {
 public:
  static const ExitCode SUCCESS;
  static const ExitCode FAILURE;
  constexpr explicit ExitCode(u8 code) : code_(code) {}
  constexpr u8 to_u8() const { return code_; }
  constexpr i32 to_i32() const { return code_; }
  [[noreturn]] void exit_process() const;
  friend constexpr bool operator==(ExitCode, ExitCode) = default;

 private:
  u8 code_;
};
inline constexpr ExitCode ExitCode::SUCCESS{0};
inline constexpr ExitCode ExitCode::FAILURE{1};

}  // namespace vela::std::process

namespace vela::core::fmt {
// ExitCode(unix_exit_status(1))
template <>
struct Debug<::vela::std::process::ExitCode> {
  static Result fmt(const ::vela::std::process::ExitCode& c, Formatter& f);
};
}  // namespace vela::core::fmt
