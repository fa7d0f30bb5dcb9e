// Environment variables.
//
//   Result<String, env::VarError> home = env::var("HOME");
//   for (const env::VarOs& v : env::vars_os()) vela::println("{:?}={:?}", v.key, v.value);
//   env::set_var("LANG", "C");
//
// Every read and write goes through the process-wide ENV_LOCK (sys::env::unix): readers copy
// what they need before releasing it, so a value is never seen half-changed by a writer that
// goes through this library. Code that calls the C library's setenv or putenv directly is
// not covered.
#pragma once

#include "vela/alloc/string/string.h"
#include "vela/alloc/vec/vec.h"
#include "vela/core/fmt/formatter.h"
#include "vela/core/mem/move.h"
#include "vela/core/option/option.h"
#include "vela/core/result/result.h"
#include "vela/core/str/iter_cursor.h"
#include "vela/std/ffi/os_str.h"
#include "vela/std/sys/env/unix.h"
#include "vela/types.h"

namespace vela::std::env {

// Why `var` has no text to give: the variable is not set, or its value is not UTF-8 (the
// value is kept).
class VarError {
 public:
  static VarError not_present() { return VarError(None); }
  static VarError not_unicode(ffi::OsString value) { return VarError(Some(::std::move(value))); }

  bool is_not_present() const { return value_.is_none(); }
  // The value of NotUnicode; null for NotPresent.
  const ffi::OsString* not_unicode_value() const { return value_.as_ptr(); }

  friend bool operator==(const VarError& a, const VarError& b) { return a.value_ == b.value_; }

 private:
  explicit VarError(Option<ffi::OsString> value) : value_(::std::move(value)) {}
  Option<ffi::OsString> value_;
};

// The value of `key`; nothing when it is unset or the key holds a NUL byte (which no
// variable's name can).
[[nodiscard]] Option<ffi::OsString> var_os(ffi::OsStr key);
// The value as text: NotPresent, or NotUnicode with the value.
[[nodiscard]] core::result::Result<::vela::alloc::string::String, VarError> var(ffi::OsStr key);

// Sets or removes a variable for this process and the programs it starts. A key that is
// empty or holds "=" or a NUL, or a value holding a NUL, cannot be set: that panics with
// "failed to set environment variable `{key:?}` to `{value:?}`: {error}" (or "failed to
// remove environment variable `{key:?}`: {error}"). Another thread's direct use of the C
// library's environment functions at the same moment is not safe.
void set_var(ffi::OsStr key, ffi::OsStr value);
void remove_var(ffi::OsStr key);

struct VarOs {
  ffi::OsString key;
  ffi::OsString value;
};
struct Var {
  ::vela::alloc::string::String key;
  ::vela::alloc::string::String value;
};

// A snapshot of every variable, taken when `vars_os` was called.
class VarsOs : public core::str::iter::RangeFor<VarsOs> {
 public:
  explicit VarsOs(::vela::alloc::vec::Vec<sys::env::unix::EnvEntry> entries)
      : entries_(::std::move(entries)) {}
  Option<VarOs> next();
  Option<VarOs> next_back();
  usize len() const { return back_ - front_; }
  // The variables not yet handed out.
  Slice<sys::env::unix::EnvEntry> remaining() const {
    return Slice<sys::env::unix::EnvEntry>(entries_.data() + front_, back_ - front_);
  }

 private:
  ::vela::alloc::vec::Vec<sys::env::unix::EnvEntry> entries_;
  usize front_ = 0;
  usize back_ = entries_.len();
};

// The same snapshot as text: reaching a key or value that is not UTF-8 panics with the
// failed-unwrap message and the bytes' Debug form.
class Vars : public core::str::iter::RangeFor<Vars> {
 public:
  explicit Vars(VarsOs inner) : inner_(::std::move(inner)) {}
  Option<Var> next();
  Option<Var> next_back();
  usize len() const { return inner_.len(); }
  const VarsOs& as_os() const { return inner_; }

 private:
  VarsOs inner_;
};

[[nodiscard]] VarsOs vars_os();
[[nodiscard]] Vars vars();

}  // namespace vela::std::env

namespace vela::core::fmt {
// "environment variable not found", or "environment variable was not valid unicode: " and
// the value's Debug form.
template <>
struct Display<::vela::std::env::VarError> {
  static Result fmt(const ::vela::std::env::VarError& e, Formatter& f);
};
// NotPresent, or NotUnicode("\xFF")
template <>
struct Debug<::vela::std::env::VarError> {
  static Result fmt(const ::vela::std::env::VarError& e, Formatter& f);
};
// VarsOs { inner: [("A", "1"), ...] }
template <>
struct Debug<::vela::std::env::VarsOs> {
  static Result fmt(const ::vela::std::env::VarsOs& v, Formatter& f);
};
// Vars { inner: [("A", "1"), ...] }; an entry that is not UTF-8 panics.
template <>
struct Debug<::vela::std::env::Vars> {
  static Result fmt(const ::vela::std::env::Vars& v, Formatter& f);
};
}  // namespace vela::core::fmt
