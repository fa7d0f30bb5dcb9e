/*
 * Lists directories through the C library's stream and describes their entries. readdir opens the
 * stream and stores it with the path in a shared inner object. ReadDir::next takes raw entries
 * from next_raw and gives each DirEntry a share of that object, so that metadata can later be
 * looked up relative to the directory's own descriptor.
 */
#include "vela/std/sys/fs/unix/dir.h"

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>

#include <cstring>

#include "vela/alloc/alloc/handle_alloc_error.h"
#include "vela/core/fmt/front_end.h"
#include "vela/std/sys/helpers/small_c_string.h"
#include "vela/std/sys/pal/unix/cvt.h"
#include "vela/std/sys/pal/unix/os.h"

namespace vela::std::sys::fs::unix {
namespace {

using core::ffi::CStr;

DIR* as_dir(void* stream) {
  return static_cast<DIR*>(stream);
}

bool is_dot_or_dot_dot(const char* name) {
  // The tests stop at the first mismatch, so nothing past the NUL is read; "..." and ".a" are not
  // matched.
  return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// The mode type bits for a d_type the file system filled in; 0 for DT_UNKNOWN and any value
// this code does not know.
u32 type_from_d_type(u8 d_type) {
  switch (d_type) {
    case DT_FIFO:
      return S_FIFO;
    case DT_CHR:
      return S_CHAR_DEVICE;
    case DT_DIR:
      return S_DIRECTORY;
    case DT_BLK:
      return S_BLOCK_DEVICE;
    case DT_REG:
      return S_REGULAR;
    case DT_LNK:
      return S_SYMLINK;
    case DT_SOCK:
      return S_SOCKET;
    default:
      return 0;
  }
}

core::alloc::Layout heap_layout(usize len) {
  // The extra byte holds the closing NUL. Allocation and release must both derive the layout from
  // the same length.
  return core::alloc::Layout::from_size_align_unchecked(len + 1, 1);
}

}  // namespace

// len leaves out the NUL, but name[len] must be one, because len + 1 bytes are copied.
EntryName::EntryName(const char* name, usize len) : len_(len) {
  u8* to = inline_;
  if (is_heap()) {
    heap_ = static_cast<u8*>(::vela::alloc::alloc::alloc_or_fail(heap_layout(len)));
    to = heap_;
  }
  ::std::memcpy(to, name, len + 1);
}

void EntryName::free_heap() {
  ::vela::alloc::alloc::dealloc(heap_, heap_layout(len_));
}

Dir::~Dir() noexcept(false) {
  if (stream_ == nullptr) return;
  if (::closedir(as_dir(stream_)) == -1) {
    io::Error e = io::Error::last_os_error();
    // An interrupted close is ignored, since Linux has released the descriptor by then. Other
    // errors panic, which is why the destructor is noexcept(false): otherwise the panic could not
    // unwind out of it.
    if (!e.is_interrupted()) vela::panic("unexpected error during closedir: {:?}", e);
  }
}

io::Result<FileAttr> DirEntry::metadata() const {
  int fd = ::dirfd(as_dir(dir_->dirp.stream()));
  if (fd == -1) return Err(io::Error::last_os_error());
  return fstatat_nofollow(fd, name_.as_ptr());
}

io::Result<FileType> DirEntry::file_type() const {
  // A known d_type saves a system call; type 0 falls back to the entry's metadata.
  u32 type = type_from_d_type(d_type_);
  if (type != 0) return Ok(FileType(type));
  io::Result<FileAttr> attr = metadata();
  VELA_IO_TRY(attr);
  return Ok(attr->file_type());
}

// The name in raw points into the stream's buffer, so it must be used or copied before the next
// readdir64 call on this stream.
ReadDir::Step ReadDir::next_raw(RawEntry& raw, i32& error) {
  if (end_of_stream_) return Step::End;
  for (;;) {
    // readdir64 reports an error only through errno, leaving it alone at the end.
    pal::unix::os::set_errno(0);
    struct dirent64* ent = ::readdir64(as_dir(inner_->dirp.stream()));
    if (ent == nullptr) {
      // Set for errors too: a failure is reported once, and later calls return End without
      // touching the stream.
      end_of_stream_ = true;
      error = pal::unix::os::errno_();
      return error == 0 ? Step::End : Step::Error;
    }
    if (is_dot_or_dot_dot(ent->d_name)) continue;
    raw = RawEntry{ent->d_name, ::std::strlen(ent->d_name), ent->d_ino, ent->d_type};
    return Step::Entry;
  }
}

Option<io::Result<DirEntry>> ReadDir::next() {
  RawEntry raw;
  i32 error = 0;
  Option<io::Result<DirEntry>> out;
  switch (next_raw(raw, error)) {
    case Step::Entry:
      out.emplace(Ok(DirEntry(share(), raw)));
      break;
    case Step::Error:
      out.emplace(Err(io::Error::from_raw_os_error(error)));
      break;
    case Step::End:
      break;
  }
  return out;
}

io::Result<ReadDir> readdir(path::Path path) {
  return helpers::run_path_with_cstr(path, [&](CStr p) -> io::Result<ReadDir> {
    DIR* d = ::opendir(p.as_ptr());
    if (d == nullptr) return Err(io::Error::last_os_error());
    return Ok(ReadDir(
        ::vela::alloc::sync::Arc<InnerReadDir>::make(InnerReadDir{Dir(d), path.to_path_buf()})));
  });
}

io::Result<Unit> mkdir(path::Path path, u32 mode) {
  // The kernel removes the umask's bits from mode: 0777 under a umask of 022 creates a directory
  // with 0755.
  return helpers::run_path_with_cstr(
      path, [&](CStr p) { return pal::unix::cvt_unit(::mkdir(p.as_ptr(), mode)); });
}

}  // namespace vela::std::sys::fs::unix
