/*
 * Turns an ErrorKind into text through one constant table that holds two strings per kind. A
 * lookup goes from the kind's numeric value to a row, and the name and description functions each
 * return one column of it. The two formatter hooks go through those functions, so Debug output and
 * the name cannot drift apart, nor can Display output and the description.
 */
#include "vela/std/io/error/error_kind.h"

#include "vela/core/fmt/formatter.h"

namespace vela::std::io::error {
namespace {

// Rows are matched to kinds by position alone. Leaving one out in the middle still compiles and
// shifts each later kind to the wrong text, so a new enumerator needs its row at the same place.
struct KindText {
  Str name;
  Str description;
};

// Indexed by the kind's value; the order is the enumeration's.
constexpr KindText KIND_TEXT[ERROR_KIND_COUNT] = {
    {"NotFound", "entity not found"},
    {"PermissionDenied", "permission denied"},
    {"ConnectionRefused", "connection refused"},
    {"ConnectionReset", "connection reset"},
    {"HostUnreachable", "host unreachable"},
    {"NetworkUnreachable", "network unreachable"},
    {"ConnectionAborted", "connection aborted"},
    {"NotConnected", "not connected"},
    {"AddrInUse", "address in use"},
    {"AddrNotAvailable", "address not available"},
    {"NetworkDown", "network down"},
    {"BrokenPipe", "broken pipe"},
    {"AlreadyExists", "entity already exists"},
    {"WouldBlock", "operation would block"},
    {"NotADirectory", "not a directory"},
    {"IsADirectory", "is a directory"},
    {"DirectoryNotEmpty", "directory not empty"},
    {"ReadOnlyFilesystem", "read-only filesystem or storage medium"},
    {"FilesystemLoop", "filesystem loop or indirection limit (e.g. symlink loop)"},
    {"StaleNetworkFileHandle", "stale network file handle"},
    {"InvalidInput", "invalid input parameter"},
    {"InvalidData", "invalid data"},
    {"TimedOut", "timed out"},
    {"WriteZero", "write zero"},
    {"StorageFull", "no storage space"},
    {"NotSeekable", "seek on unseekable file"},
    {"QuotaExceeded", "quota exceeded"},
    {"FileTooLarge", "file too large"},
    {"ResourceBusy", "resource busy"},
    {"ExecutableFileBusy", "executable file busy"},
    {"Deadlock", "deadlock"},
    {"CrossesDevices", "cross-device link or rename"},
    {"TooManyLinks", "too many links"},
    {"InvalidFilename", "invalid filename"},
    {"ArgumentListTooLong", "argument list too long"},
    {"Interrupted", "operation interrupted"},
    {"Unsupported", "unsupported"},
    {"UnexpectedEof", "unexpected end of file"},
    {"OutOfMemory", "out of memory"},
    {"InProgress", "in progress"},
    {"Other", "other error"},
    {"Uncategorized", "uncategorized error"},
};

const KindText& text_of(ErrorKind kind) {
  usize i = static_cast<usize>(kind);
  // Values past the enumeration, possible through a cast, share the last row. With 42 kinds, 41 is
  // Uncategorized itself, and a cast value of 200 also reads row 41 instead of running off the
  // table.
  return KIND_TEXT[i < ERROR_KIND_COUNT ? i : ERROR_KIND_COUNT - 1];
}

}  // namespace

Str error_kind_name(ErrorKind kind) {
  return text_of(kind).name;
}

Str error_kind_description(ErrorKind kind) {
  return text_of(kind).description;
}

}  // namespace vela::std::io::error

namespace vela::core::fmt {

// write_str ignores the width and fill in the formatter, so `{:>20}` on TimedOut still gives just
// "timed out".
Result Display<::vela::std::io::error::ErrorKind>::fmt(const ::vela::std::io::error::ErrorKind& k,
                                                       Formatter& f) {
  return f.write_str(::vela::std::io::error::error_kind_description(k));
}

Result Debug<::vela::std::io::error::ErrorKind>::fmt(const ::vela::std::io::error::ErrorKind& k,
                                                     Formatter& f) {
  return f.write_str(::vela::std::io::error::error_kind_name(k));
}

}  // namespace vela::core::fmt
