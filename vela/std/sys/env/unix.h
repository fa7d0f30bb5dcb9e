// The process environment: the C library's `environ` table, read and changed under ENV_LOCK.
//
// The C library's getenv, setenv and unsetenv are not safe against each other on different
// threads: setenv may move the table while getenv walks it. Every access this library makes
// goes through ENV_LOCK, a reader-writer lock: readers (getenv with the copy of its value, the
// snapshot of the whole table, and process spawning while it reads the table) share it,
// writers (setenv, unsetenv) hold it alone. Values are copied before the lock is released, so
// nothing returned points into the table. Code that calls the C library's functions directly
// is not covered.
//
// A poisoned ENV_LOCK is used as if it were not: the table itself is never left half-changed
// by this library.
#pragma once

#include "vela/alloc/vec/vec.h"
#include "vela/core/option/option.h"
#include "vela/std/ffi/os_str.h"
#include "vela/std/io/error.h"
#include "vela/std/sync/rwlock.h"
#include "vela/types.h"

#ifdef unix
#undef unix
#endif

namespace vela::std::sys::env::unix {

extern ::vela::std::sync::RwLock<Unit> ENV_LOCK;

// The shared side of ENV_LOCK, held while the guard lives.
::vela::std::sync::RwLockReadGuard<Unit> env_read_lock();

// The value of `key`, copied; nothing when it is not set or the key holds a NUL byte (no
// variable can have that name). Keys shorter than 384 bytes cost no allocation.
Option<ffi::OsString> getenv(ffi::OsStr key);

// setenv(key, value, 1) / unsetenv(key) under the write lock. A NUL in either fails with
// "file name contained an unexpected NUL byte" (InvalidInput) before the lock is taken; an
// empty key or one holding "=" fails with EINVAL (InvalidInput) from the C library.
io::Result<Unit> setenv(ffi::OsStr key, ffi::OsStr value);
io::Result<Unit> unsetenv(ffi::OsStr key);

struct EnvEntry {
  ffi::OsString key;
  ffi::OsString value;
};

// How one `environ` entry reads: the key is what stands before the first "=" after the first
// byte (so a name may start with "="), the value what follows it. An empty entry, or one with
// no such "=", is not a variable.
struct ParsedEntry {
  Slice<u8> key;
  Slice<u8> value;
};
Option<ParsedEntry> parse(Slice<u8> entry);

// A copy of every variable, in table order, taken under the read lock.
::vela::alloc::vec::Vec<EnvEntry> env();

}  // namespace vela::std::sys::env::unix
