/*
 * Builds the debug text of the file metadata types with the formatter's struct and tuple builders.
 * Metadata passes its file type and permissions on as values, so their own formatters here produce
 * the nested text.
 */
#include "vela/std/fs/metadata.h"

#include "vela/core/fmt/builders.h"
#include "vela/core/fmt/front_end.h"

namespace vela::core::fmt {

Result Debug<::vela::std::fs::FileType>::fmt(const ::vela::std::fs::FileType& t, Formatter& f) {
  // A fifo, socket or device shows false in all three fields; the closing ".." tells the reader
  // that more kinds exist.
  return f.debug_struct("FileType")
      .field("is_file", t.is_file())
      .field("is_dir", t.is_dir())
      .field("is_symlink", t.is_symlink())
      .finish_non_exhaustive();
}

Result Debug<::vela::std::fs::Permissions>::fmt(const ::vela::std::fs::Permissions& p,
                                                Formatter& f) {
  return f.debug_tuple("Permissions").field(p.as_inner()).finish();
}

Result Debug<::vela::std::fs::Metadata>::fmt(const ::vela::std::fs::Metadata& m, Formatter& f) {
  builders::DebugStruct d = f.debug_struct("Metadata");
  d.field("file_type", m.file_type());
  d.field("permissions", m.permissions());
  d.field("len", m.len());
  auto modified = m.modified();
  // The check must precede the dereference, as a failed result holds no time. The error is dropped
  // and formatting goes on with the next field.
  if (modified.is_ok()) d.field("modified", *modified);
  auto accessed = m.accessed();
  if (accessed.is_ok()) d.field("accessed", *accessed);
  auto created = m.created();
  if (created.is_ok()) d.field("created", *created);
  return d.finish_non_exhaustive();
}

Result Debug<::vela::std::fs::FileTimes>::fmt(const ::vela::std::fs::FileTimes& t, Formatter& f) {
  return f.debug_struct("FileTimes")
      .field("accessed", t.as_inner().accessed)
      .field("modified", t.as_inner().modified)
      .finish();
}

}  // namespace vela::core::fmt
