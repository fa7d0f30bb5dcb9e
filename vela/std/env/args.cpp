/*
 * Copies the recorded argument vector into owned strings and hands them out from either end.
 * args_os makes the copies, ArgsOs moves them out one by one, and Args wraps it, converting each
 * argument to text only when it is reached.
 */
#include "vela/std/env/args.h"

#include <cstring>

#include "vela/core/fmt/builders.h"
#include "vela/core/fmt/front_end.h"
#include "vela/std/sys/args/unix.h"

namespace vela::std::env {
namespace {

Option<::vela::alloc::string::String> as_text(
    Option<ffi::OsString>&& a,
    const core::panic::location::Location& loc = core::panic::location::Location::caller()) {
  if (a.is_none()) return None;
  // The argument has already left the inner iterator here, so a failed conversion still consumes
  // it.
  return ::std::move(*a).into_string().unwrap(loc);
}

}  // namespace

Option<ffi::OsString> ArgsOs::next() {
  if (front_ == back_) return None;
  return ::std::move(args_[front_++]);
}

Option<ffi::OsString> ArgsOs::next_back() {
  if (front_ == back_) return None;
  // back_ is one past the last remaining argument, so it is decremented first. With three
  // arguments, next takes index 0, next_back takes index 2, and index 1 remains.
  return ::std::move(args_[--back_]);
}

Option<::vela::alloc::string::String> Args::next() {
  return as_text(inner_.next());
}

Option<::vela::alloc::string::String> Args::next_back() {
  return as_text(inner_.next_back());
}

ArgsOs args_os() {
  namespace imp = sys::args::unix::imp;
  const u8* const* argv = imp::ARGV.load(Ordering::Relaxed);
  isize argc = imp::ARGC.load(Ordering::Relaxed);
  if (argv == nullptr || argc <= 0) return ArgsOs(::vela::alloc::vec::Vec<ffi::OsString>());
  ::vela::alloc::vec::Vec<ffi::OsString> out =
      ::vela::alloc::vec::Vec<ffi::OsString>::with_capacity(static_cast<usize>(argc));
  for (isize i = 0; i < argc; ++i) {
    const u8* a = argv[i];
    if (a == nullptr) break;
    usize len = ::std::strlen(reinterpret_cast<const char*>(a));
    out.push(ffi::OsString::from(ffi::OsStr::from_encoded_bytes_unchecked(Slice<u8>(a, len))));
  }
  return ArgsOs(::std::move(out));
}

Args args() {
  return Args(args_os());
}

}  // namespace vela::std::env

namespace vela::core::fmt {
namespace {

// Wraps the slice in a type of its own so that its Debug form is a list.
struct ArgList {
  Slice<::vela::std::ffi::OsString> args;
};

}  // namespace

template <>
struct Debug<ArgList> {
  static Result fmt(const ArgList& l, Formatter& f) {
    return f.debug_list().entries(l.args).finish();
  }
};

Result Debug<::vela::std::env::ArgsOs>::fmt(const ::vela::std::env::ArgsOs& a, Formatter& f) {
  return f.debug_struct("ArgsOs").field("inner", ArgList{a.remaining()}).finish();
}

Result Debug<::vela::std::env::Args>::fmt(const ::vela::std::env::Args& a, Formatter& f) {
  // Prints the underlying OsStrings without as_text, so showing an Args does not panic on an
  // argument that is not UTF-8.
  return f.debug_struct("Args").field("inner", ArgList{a.as_os().remaining()}).finish();
}

}  // namespace vela::core::fmt
