// Directories: listing one through the C library's directory stream, and creating one.
//
// A ReadDir and every DirEntry it hands out share one record (reference-counted) holding the
// open stream and the path given to read_dir, so entries stay usable after the ReadDir is
// gone and their metadata queries use the stream's descriptor: a DirEntry's metadata names
// the entry relative to the directory that was listed, even if that directory has been
// renamed meanwhile. Entry types come from d_type when the file system fills it, so a listing
// that only asks for types makes no call per entry.
//
// readdir64 reports its failures only through errno; nothing here retries EINTR (directory
// reads do not return it on Linux).
#pragma once

#include "vela/alloc/sync/arc.h"
#include "vela/core/mem/move.h"
#include "vela/core/option/option.h"
#include "vela/std/ffi/os_str.h"
#include "vela/std/io/error.h"
#include "vela/std/path/path.h"
#include "vela/std/sys/fs/unix/file_attr.h"
#include "vela/types.h"

#ifdef unix
#undef unix
#endif

namespace vela::std::sys::fs::unix {

// An open directory stream (the C library's DIR). Dropping it calls closedir; a failure other
// than EINTR panics with "unexpected error during closedir: " and the error's Debug form,
// since it can only mean the stream was corrupted.
class Dir {
 public:
  explicit Dir(void* stream) : stream_(stream) {}
  Dir(Dir&& o) noexcept : stream_(o.stream_) { o.stream_ = nullptr; }
  Dir& operator=(Dir&&) = delete;
  Dir(const Dir&) = delete;
  ~Dir() noexcept(false);

  void* stream() const { return stream_; }

 private:
  void* stream_;
};

// What a ReadDir and its entries share.
struct InnerReadDir {
  Dir dirp;
  path::PathBuf root;
};

// An entry's name: an owned NUL-terminated copy of d_name, kept inside the entry when it is
// short (most names are) and on the heap otherwise, so listing a directory of short names
// allocates nothing per entry.
class EntryName {
 public:
  static constexpr usize INLINE = 48;  // bytes, the NUL included

  // Copies `len` bytes and a NUL.
  EntryName(const char* name, usize len);
  EntryName(EntryName&& o) noexcept : len_(o.len_) {
    if (o.is_heap()) {
      heap_ = o.heap_;
      o.len_ = 0;
      o.inline_[0] = 0;
    } else {
      __builtin_memcpy(inline_, o.inline_, INLINE);
    }
  }
  EntryName& operator=(EntryName&&) = delete;
  EntryName(const EntryName&) = delete;
  ~EntryName() {
    if (is_heap()) free_heap();
  }

  const char* as_ptr() const {
    return is_heap() ? reinterpret_cast<const char*>(heap_)
                     : reinterpret_cast<const char*>(inline_);
  }
  // The bytes without the NUL.
  Slice<u8> as_bytes() const { return Slice<u8>(reinterpret_cast<const u8*>(as_ptr()), len_); }

 private:
  bool is_heap() const { return len_ >= INLINE; }
  void free_heap();
  usize len_;
  union {
    u8 inline_[INLINE];
    u8* heap_;
  };
};

// One directory record as readdir64 gave it; `name` is valid until the stream is read again.
struct RawEntry {
  const char* name;
  usize len;
  u64 ino;
  u8 d_type;
};

class DirEntry {
 public:
  DirEntry(::vela::alloc::sync::Arc<InnerReadDir> dir, const RawEntry& raw)
      : dir_(::std::move(dir)), name_(raw.name, raw.len), ino_(raw.ino), d_type_(raw.d_type) {}
  DirEntry(::vela::alloc::sync::Arc<InnerReadDir> dir, EntryName name, u64 ino, u8 d_type)
      : dir_(::std::move(dir)), name_(::std::move(name)), ino_(ino), d_type_(d_type) {}

  // The listed directory's path joined with the entry's name.
  path::PathBuf path() const { return dir_->root.as_path().join(file_name_ref()); }
  ffi::OsString file_name() const { return ffi::OsString::from(file_name_ref()); }
  ffi::OsStr file_name_ref() const {
    return ffi::OsStr::from_encoded_bytes_unchecked(name_.as_bytes());
  }
  u64 ino() const { return ino_; }
  // The entry itself, not what a symbolic link points to: statx (else fstatat64) of the name
  // relative to the stream's descriptor with AT_SYMLINK_NOFOLLOW.
  [[nodiscard]] io::Result<FileAttr> metadata() const;
  // From d_type without a call when the file system reports it, else from metadata().
  [[nodiscard]] io::Result<FileType> file_type() const;

 private:
  ::vela::alloc::sync::Arc<InnerReadDir> dir_;
  EntryName name_;
  u64 ino_;
  u8 d_type_;
};

class ReadDir {
 public:
  explicit ReadDir(::vela::alloc::sync::Arc<InnerReadDir> inner) : inner_(::std::move(inner)) {}

  // The next entry ("." and ".." are skipped), the error that ended the listing, or nothing
  // at the end; after an error or the end, always nothing.
  Option<io::Result<DirEntry>> next();
  path::Path root() const { return inner_->root; }

  // The step under next, for callers that build their own entry type in place: Entry with
  // `raw` filled, End, or Error with the errno value in `error`.
  enum class Step : u8 { Entry, End, Error };
  Step next_raw(RawEntry& raw, i32& error);
  // Another reference to the shared record, for a new entry.
  ::vela::alloc::sync::Arc<InnerReadDir> share() const { return inner_.clone(); }

 private:
  ::vela::alloc::sync::Arc<InnerReadDir> inner_;
  bool end_of_stream_ = false;
};

// opendir of the path, with the path kept for the entries' paths.
[[nodiscard]] io::Result<ReadDir> readdir(path::Path path);

// mkdir with the given permission bits (reduced by the umask). Not retried.
io::Result<Unit> mkdir(path::Path path, u32 mode);

}  // namespace vela::std::sys::fs::unix
