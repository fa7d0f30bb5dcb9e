/*
 * Reads and changes the C library's variable table, turning byte strings into NUL-terminated ones
 * on the way in and into owned copies on the way out. Lookups and changes convert their strings
 * through run_with_cstr first and take the lock inside the innermost callback, which keeps the
 * time under the lock short. The snapshot splits table entries with parse and copies both halves
 * while its read guard is still alive.
 */
#include "vela/std/sys/env/unix.h"

#include <stdlib.h>

#include <cstring>

#include "vela/std/sys/helpers/small_c_string.h"
#include "vela/std/sys/pal/unix/cvt.h"

extern "C" char** environ;

namespace vela::std::sys::env::unix {

constinit ::vela::std::sync::RwLock<Unit> ENV_LOCK;

namespace {

using core::ffi::CStr;

::vela::std::sync::RwLockWriteGuard<Unit> env_write_lock() {
  auto r = ENV_LOCK.write();
  if (r.is_ok()) return ::std::move(*r);
  // The error of a poisoned lock carries the guard, so the lock is held on this path too.
  return ::std::move(r).error().into_inner();
}

// An exactly sized copy, allocated once.
ffi::OsString copy_bytes(const u8* p, usize len) {
  ::vela::alloc::vec::Vec<u8> bytes = ::vela::alloc::vec::Vec<u8>::with_capacity(len);
  if (len != 0) ::std::memcpy(bytes.data(), p, len);
  bytes.set_len(len);
  return ffi::OsString::from_encoded_bytes_unchecked(::std::move(bytes));
}

}  // namespace

::vela::std::sync::RwLockReadGuard<Unit> env_read_lock() {
  auto r = ENV_LOCK.read();
  if (r.is_ok()) return ::std::move(*r);
  return ::std::move(r).error().into_inner();
}

Option<ffi::OsString> getenv(ffi::OsStr key) {
  // The value is built straight into the result: one allocation, no moves of the copy.
  Option<ffi::OsString> out;
  io::Result<Unit> converted =
      helpers::run_with_cstr(key.as_encoded_bytes(), [&](CStr k) -> io::Result<Unit> {
        ::vela::std::sync::RwLockReadGuard<Unit> guard = env_read_lock();
        const char* v = ::getenv(k.as_ptr());
        // The copy is made while the guard lives, because a later setenv may free or overwrite the
        // bytes at v. A variable set to nothing gives an empty string, while an unset one leaves
        // out empty.
        if (v != nullptr) out.emplace(copy_bytes(reinterpret_cast<const u8*>(v), ::std::strlen(v)));
        return Ok();
      });
  // A key holding a NUL names no variable: nothing was read.
  (void)converted;
  return out;
}

io::Result<Unit> setenv(ffi::OsStr key, ffi::OsStr value) {
  return helpers::run_with_cstr(key.as_encoded_bytes(), [&](CStr k) {
    return helpers::run_with_cstr(value.as_encoded_bytes(), [&](CStr v) {
      ::vela::std::sync::RwLockWriteGuard<Unit> guard = env_write_lock();
      return pal::unix::cvt_unit(::setenv(k.as_ptr(), v.as_ptr(), 1));
    });
  });
}

io::Result<Unit> unsetenv(ffi::OsStr key) {
  return helpers::run_with_cstr(key.as_encoded_bytes(), [&](CStr k) {
    ::vela::std::sync::RwLockWriteGuard<Unit> guard = env_write_lock();
    return pal::unix::cvt_unit(::unsetenv(k.as_ptr()));
  });
}

Option<ParsedEntry> parse(Slice<u8> entry) {
  if (entry.is_empty()) return None;
  // The search skips byte 0: "=C:=x" finds the "=" at index 3 and gives the key "=C:" and the
  // value "x", while "=x" finds none.
  const void* eq =
      entry.len() > 1 ? ::std::memchr(entry.data() + 1, '=', entry.len() - 1) : nullptr;
  if (eq == nullptr) return None;
  usize at = static_cast<usize>(static_cast<const u8*>(eq) - entry.data());
  return ParsedEntry{Slice<u8>(entry.data(), at),
                     Slice<u8>(entry.data() + at + 1, entry.len() - at - 1)};
}

::vela::alloc::vec::Vec<EnvEntry> env() {
  ::vela::alloc::vec::Vec<EnvEntry> out;
  ::vela::std::sync::RwLockReadGuard<Unit> guard = env_read_lock();
  char** table = environ;
  // The table pointer itself can be null, for example after clearenv, and then there is no
  // terminating entry to stop the loop.
  if (table == nullptr) return out;
  for (char** e = table; *e != nullptr; ++e) {
    Option<ParsedEntry> p = parse(Slice<u8>(reinterpret_cast<const u8*>(*e), ::std::strlen(*e)));
    if (p.is_none()) continue;
    out.push(EnvEntry{copy_bytes(p->key.data(), p->key.len()),
                      copy_bytes(p->value.data(), p->value.len())});
  }
  return out;
}

}  // namespace vela::std::sys::env::unix
