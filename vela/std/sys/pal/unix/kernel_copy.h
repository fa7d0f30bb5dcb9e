// In-kernel copying between descriptors: copy_file_range for regular files, sendfile and
// splice for the rest, each with a one-time record of whether the kernel offers it.
//
// A kernel copy moves data without passing it through user memory. When the kernel refuses
// (an old kernel, a file system without support, descriptors of the wrong type) the functions
// here say Fallback and report how much they moved, and the caller continues with ordinary
// reads and writes from the current file positions; nothing is lost or written twice. What a
// first call learns is kept in process-wide bytes (relaxed atomics written idempotently, so
// concurrent first calls may both probe) and never forgotten.
//
// Every call here goes through the C library's exported function (copy_file_range as a weak
// import, with the raw system call when the C library lacks it), retries EINTR inside its
// loop, blocks as an ordinary read and write on the same descriptors would, and is safe after
// fork.
#pragma once

#include "vela/core/option/option.h"
#include "vela/core/sync/atomic.h"
#include "vela/std/io/error.h"
#include "vela/types.h"

#ifdef unix
#undef unix
#endif

namespace vela::std::sys::pal::unix::kernel_copy {

inline constexpr u8 NOT_PROBED = 0;
inline constexpr u8 UNAVAILABLE = 1;
inline constexpr u8 AVAILABLE = 2;

// Whether copy_file_range works: NOT_PROBED until the first call tells.
extern Atomic<u8> HAS_COPY_FILE_RANGE;
// Cleared when sendfile or splice turns out to be missing or forbidden.
extern Atomic<bool> HAS_SENDFILE;
extern Atomic<bool> HAS_SPLICE;

// How a kernel copy ended: all done (Ended), failed after moving `written` bytes (Error), or
// refused after moving `written` bytes, for the caller to finish (Fallback).
class CopyResult {
 public:
  enum Tag : u8 { Ended, Error, Fallback };

  static CopyResult ended(u64 written) { return CopyResult(Ended, written); }
  static CopyResult fallback(u64 written) { return CopyResult(Fallback, written); }
  static CopyResult error(io::Error&& e, u64 written) {
    CopyResult r(Error, written);
    r.error_.emplace(static_cast<io::Error&&>(e));
    return r;
  }

  Tag tag() const { return tag_; }
  u64 written() const { return written_; }
  // The error of an Error result.
  io::Error take_error() { return static_cast<io::Error&&>(*error_.take()); }

 private:
  CopyResult(Tag tag, u64 written) : tag_(tag), written_(written) {}
  Tag tag_;
  u64 written_;
  Option<io::Error> error_;
};

enum class SpliceMode : u8 { Sendfile = 0, Splice = 1 };

// What the copy code knows about a descriptor: its file type and length from fstat
// (Metadata), that it is a socket or a pipe (known from its type, no call needed), or nothing
// (the query failed).
struct FdMeta {
  enum Kind : u8 { Metadata, Socket, Pipe, NoneObtained };

  // File-type bits of st_mode, as Linux defines them.
  static constexpr u32 TYPE_MASK = 0170000;
  static constexpr u32 REGULAR = 0100000;
  static constexpr u32 FIFO = 0010000;
  static constexpr u32 SOCKET = 0140000;
  static constexpr u32 BLOCK_DEVICE = 0060000;

  Kind kind = NoneObtained;
  u32 mode = 0;
  u64 len = 0;

  static FdMeta metadata(u32 mode, u64 len) { return FdMeta{Metadata, mode, len}; }
  static FdMeta socket() { return FdMeta{Socket, 0, 0}; }
  static FdMeta pipe() { return FdMeta{Pipe, 0, 0}; }
  static FdMeta none() { return FdMeta{NoneObtained, 0, 0}; }

  bool has_type(u32 type) const { return kind == Metadata && (mode & TYPE_MASK) == type; }
  bool is_regular_file() const { return has_type(REGULAR); }
  bool maybe_fifo() const { return kind == Pipe || has_type(FIFO); }
  bool maybe_socket() const { return kind == Socket || has_type(SOCKET); }
  // Files that sendfile can read from.
  bool potential_sendfile_source() const { return is_regular_file() || has_type(BLOCK_DEVICE); }
};

// fstat(2) of `fd` as an FdMeta; NoneObtained when fstat fails.
FdMeta fd_meta(i32 fd);

// copy_file_range from `reader` to `writer` at their file positions, in chunks of at most
// 1 GiB, until `max_len` bytes or the end of the source. Ended, Error, or Fallback when the
// kernel or file system cannot do it (the first refusal probes once whether the call exists
// at all and remembers the answer).
CopyResult copy_regular_files(i32 reader, i32 writer, u64 max_len);

// sendfile64 (reader must be a file) or splice (one side must be a pipe) from `reader` to
// `writer`, in chunks of at most 0x7ffff000 bytes, until `len` bytes or the end of input.
CopyResult sendfile_splice(SpliceMode mode, i32 reader, i32 writer, u64 len);

}  // namespace vela::std::sys::pal::unix::kernel_copy
