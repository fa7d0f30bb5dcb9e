/*
 * Turns the raw environment calls of the sys layer into owned values, text, panics and iterators.
 * var builds on var_os and validates the bytes before it treats them as a String, while set_var
 * and remove_var turn a failed result into a panic. vars_os wraps one snapshot that can be
 * consumed from both ends, and Vars converts an entry to text only when it is reached. The Debug
 * forms show the entries still left without consuming them.
 */
#include "vela/std/env/vars.h"

#include "vela/core/fmt/builders.h"
#include "vela/core/fmt/front_end.h"
#include "vela/core/str/validations.h"

namespace vela::std::env {
namespace {

// Empties the slot in the snapshot, so a caller must move front_ or back_ past it in the same
// step; remaining() then no longer covers it.
VarOs take(sys::env::unix::EnvEntry& e) {
  return VarOs{::std::move(e.key), ::std::move(e.value)};
}

// The text of an OsString, or the failed-unwrap panic with its Debug form.
::vela::alloc::string::String into_text(
    ffi::OsString&& s,
    const core::panic::location::Location& loc = core::panic::location::Location::caller()) {
  return ::std::move(s).into_string().unwrap(loc);
}

Option<Var> as_text(Option<VarOs>&& v) {
  // The end of the snapshot passes through as None. Otherwise the key is converted first, so an
  // entry with both parts broken panics with the key's bytes.
  if (v.is_none()) return None;
  ::vela::alloc::string::String key = into_text(::std::move(v->key));
  ::vela::alloc::string::String value = into_text(::std::move(v->value));
  return Var{::std::move(key), ::std::move(value)};
}

// Most values are short ASCII text, for which a plain scan is quicker than starting the
// general validator.
bool is_utf8(Slice<u8> bytes) {
  // The OR of all bytes stays below 0x80 only if each byte is ASCII; an empty value gives 0 and
  // passes. A high byte is not yet an error: 0x61 | 0xC3 is 0xE3, and the validator decides.
  if (bytes.len() <= 64) {
    u8 high = 0;
    for (u8 b : bytes) high |= b;
    if (high < 0x80) return true;
  }
  return core::str::from_utf8(bytes).is_ok();
}

}  // namespace

Option<ffi::OsString> var_os(ffi::OsStr key) {
  return sys::env::unix::getenv(key);
}

core::result::Result<::vela::alloc::string::String, VarError> var(ffi::OsStr key) {
  Option<ffi::OsString> v = var_os(key);
  if (v.is_none()) return Err(VarError::not_present());
  // This check is what permits the unchecked conversion below.
  if (!is_utf8(v->as_encoded_bytes())) return Err(VarError::not_unicode(::std::move(*v)));
  return Ok(
      ::vela::alloc::string::String::from_utf8_unchecked(::std::move(*v).into_encoded_bytes()));
}

void set_var(ffi::OsStr key, ffi::OsStr value) {
  io::Result<Unit> r = sys::env::unix::setenv(key, value);
  if (r.is_err())
    vela::panic("failed to set environment variable `{:?}` to `{:?}`: {}", key, value, r.error());
}

void remove_var(ffi::OsStr key) {
  io::Result<Unit> r = sys::env::unix::unsetenv(key);
  if (r.is_err()) vela::panic("failed to remove environment variable `{:?}`: {}", key, r.error());
}

Option<VarOs> VarsOs::next() {
  if (front_ == back_) return None;
  return take(entries_[front_++]);
}

Option<VarOs> VarsOs::next_back() {
  if (front_ == back_) return None;
  // back_ is one past the last entry, so it is lowered before use. Both ends stop when they meet,
  // so mixed calls hand out no entry twice.
  return take(entries_[--back_]);
}

Option<Var> Vars::next() {
  return as_text(inner_.next());
}

Option<Var> Vars::next_back() {
  return as_text(inner_.next_back());
}

VarsOs vars_os() {
  return VarsOs(sys::env::unix::env());
}

Vars vars() {
  return Vars(vars_os());
}

}  // namespace vela::std::env

namespace vela::core::fmt {

namespace {

using ::vela::std::sys::env::unix::EnvEntry;

// ("KEY", "value"): the bytes' Debug form, or, for Vars, the text's (which must be UTF-8).
struct EnvPair {
  // Borrowed from the snapshot for the length of one fmt call.
  const EnvEntry* entry;
  bool text;
};

struct EnvList {
  Slice<EnvEntry> entries;
  bool text;
};

}  // namespace

template <>
struct Debug<EnvPair> {
  static Result fmt(const EnvPair& p, Formatter& f) {
    if (!p.text) {
      return f.debug_tuple("")
          .field(p.entry->key.as_os_str())
          .field(p.entry->value.as_os_str())
          .finish();
    }
    // Borrows the text, since formatting must leave the snapshot intact.
    Str key = core::str::from_utf8(p.entry->key.as_encoded_bytes()).unwrap();
    Str value = core::str::from_utf8(p.entry->value.as_encoded_bytes()).unwrap();
    return f.debug_tuple("").field(key).field(value).finish();
  }
};

template <>
struct Debug<EnvList> {
  static Result fmt(const EnvList& l, Formatter& f) {
    builders::DebugList d = f.debug_list();
    for (const EnvEntry& e : l.entries) d.entry(EnvPair{&e, l.text});
    return d.finish();
  }
};

Result Display<::vela::std::env::VarError>::fmt(const ::vela::std::env::VarError& e, Formatter& f) {
  if (e.is_not_present()) return f.write_str("environment variable not found");
  Result r = f.write_str("environment variable was not valid unicode: ");
  if (r.is_err()) return r;
  return Debug<::vela::std::ffi::OsString>::fmt(*e.not_unicode_value(), f);
}

Result Debug<::vela::std::env::VarError>::fmt(const ::vela::std::env::VarError& e, Formatter& f) {
  if (e.is_not_present()) return f.write_str("NotPresent");
  return f.debug_tuple("NotUnicode").field(*e.not_unicode_value()).finish();
}

Result Debug<::vela::std::env::VarsOs>::fmt(const ::vela::std::env::VarsOs& v, Formatter& f) {
  return f.debug_struct("VarsOs").field("inner", EnvList{v.remaining(), false}).finish();
}

Result Debug<::vela::std::env::Vars>::fmt(const ::vela::std::env::Vars& v, Formatter& f) {
  return f.debug_struct("Vars").field("inner", EnvList{v.as_os().remaining(), true}).finish();
}

}  // namespace vela::core::fmt
