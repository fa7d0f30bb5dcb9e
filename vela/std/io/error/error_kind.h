// ErrorKind: the category of an I/O error, one byte.
//
// Every io::Error can be asked for its kind; errors from the operating system get theirs from
// the errno table of decode_error_kind (vela/std/sys/pal/unix/decode_error_kind.h). Debug
// prints the name, Display the description. `Other` is for errors that callers make;
// `Uncategorized` is produced only by this library, for codes outside the table and a few of
// its own failures.
#pragma once

#include "vela/core/fmt/error.h"
#include "vela/core/fmt/traits.h"
#include "vela/core/str/str.h"
#include "vela/types.h"

namespace vela::std::io::error {

enum class ErrorKind : u8 {
  NotFound,                // ENOENT
  PermissionDenied,        // EPERM, EACCES
  ConnectionRefused,       // ECONNREFUSED
  ConnectionReset,         // ECONNRESET
  HostUnreachable,         // EHOSTUNREACH
  NetworkUnreachable,      // ENETUNREACH
  ConnectionAborted,       // ECONNABORTED
  NotConnected,            // ENOTCONN
  AddrInUse,               // EADDRINUSE
  AddrNotAvailable,        // EADDRNOTAVAIL
  NetworkDown,             // ENETDOWN
  BrokenPipe,              // EPIPE
  AlreadyExists,           // EEXIST
  WouldBlock,              // EAGAIN (= EWOULDBLOCK)
  NotADirectory,           // ENOTDIR
  IsADirectory,            // EISDIR
  DirectoryNotEmpty,       // ENOTEMPTY
  ReadOnlyFilesystem,      // EROFS
  FilesystemLoop,          // ELOOP
  StaleNetworkFileHandle,  // ESTALE
  InvalidInput,            // EINVAL
  InvalidData,
  TimedOut,  // ETIMEDOUT
  WriteZero,
  StorageFull,          // ENOSPC
  NotSeekable,          // ESPIPE
  QuotaExceeded,        // EDQUOT
  FileTooLarge,         // EFBIG
  ResourceBusy,         // EBUSY
  ExecutableFileBusy,   // ETXTBSY
  Deadlock,             // EDEADLK
  CrossesDevices,       // EXDEV
  TooManyLinks,         // EMLINK
  InvalidFilename,      // ENAMETOOLONG
  ArgumentListTooLong,  // E2BIG
  Interrupted,          // EINTR
  Unsupported,          // ENOSYS, EOPNOTSUPP
  UnexpectedEof,
  OutOfMemory,  // ENOMEM
  InProgress,   // EINPROGRESS
  Other,
  Uncategorized,  // every other code
};

inline constexpr usize ERROR_KIND_COUNT = static_cast<usize>(ErrorKind::Uncategorized) + 1;

// The name ("NotFound") and the description ("entity not found") of a kind.
Str error_kind_name(ErrorKind kind);
Str error_kind_description(ErrorKind kind);

}  // namespace vela::std::io::error

namespace vela::core::fmt {

// The description, written as plain text: width and fill do not apply.
template <>
struct Display<::vela::std::io::error::ErrorKind> {
  static Result fmt(const ::vela::std::io::error::ErrorKind& k, Formatter& f);
};
// The name.
template <>
struct Debug<::vela::std::io::error::ErrorKind> {
  static Result fmt(const ::vela::std::io::error::ErrorKind& k, Formatter& f);
};

}  // namespace vela::core::fmt
