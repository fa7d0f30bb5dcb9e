// The process's command-line arguments.
//
//   for (const OsString& a : env::args_os()) ...
//   env::Args args = env::args();   // text; a non-UTF-8 argument panics when reached
//
// Each call copies the arguments the C library handed the program at start-up (argv, which
// the library saved while loading), so changing the copies changes nothing else.
#pragma once

#include "vela/alloc/string/string.h"
#include "vela/alloc/vec/vec.h"
#include "vela/core/fmt/formatter.h"
#include "vela/core/mem/move.h"
#include "vela/core/option/option.h"
#include "vela/core/str/iter_cursor.h"
#include "vela/std/ffi/os_str.h"
#include "vela/types.h"

namespace vela::std::env {

class ArgsOs : public core::str::iter::RangeFor<ArgsOs> {
 public:
  explicit ArgsOs(::vela::alloc::vec::Vec<ffi::OsString> args) : args_(::std::move(args)) {}
  Option<ffi::OsString> next();
  Option<ffi::OsString> next_back();
  usize len() const { return back_ - front_; }
  bool is_empty() const { return front_ == back_; }
  // The arguments not yet handed out.
  Slice<ffi::OsString> remaining() const {
    return Slice<ffi::OsString>(args_.data() + front_, back_ - front_);
  }

 private:
  ::vela::alloc::vec::Vec<ffi::OsString> args_;
  usize front_ = 0;
  usize back_ = args_.len();
};

// The arguments as text: reaching one that is not UTF-8 panics with the failed-unwrap
// message and the argument's Debug form (earlier ones are handed out first).
class Args : public core::str::iter::RangeFor<Args> {
 public:
  explicit Args(ArgsOs inner) : inner_(::std::move(inner)) {}
  Option<::vela::alloc::string::String> next();
  Option<::vela::alloc::string::String> next_back();
  usize len() const { return inner_.len(); }
  bool is_empty() const { return inner_.is_empty(); }
  const ArgsOs& as_os() const { return inner_; }

 private:
  ArgsOs inner_;
};

// Copies of argv[0 .. argc) (stopping early at a null entry); empty when the arguments were
// never recorded.
[[nodiscard]] ArgsOs args_os();
[[nodiscard]] Args args();

}  // namespace vela::std::env

namespace vela::core::fmt {
// ArgsOs { inner: ["prog", "-v"] }
template <>
struct Debug<::vela::std::env::ArgsOs> {
  static Result fmt(const ::vela::std::env::ArgsOs& a, Formatter& f);
};
// Args { inner: ["prog", "-v"] }
template <>
struct Debug<::vela::std::env::Args> {
  static Result fmt(const ::vela::std::env::Args& a, Formatter& f);
};
}  // namespace vela::core::fmt
