// io::copy: everything from a reader into a writer.
//
//   io::Result<u64> n = io::copy(reader, writer);
//
// The path is chosen from the two types at compile time:
//  - two descriptors (types with `copy_properties()`, such as pipe ends): the kernel copies,
//    with copy_file_range between regular files, splice when a pipe is involved and sendfile
//    from a file; whatever the kernel refuses continues through the loop below;
//  - a buffered reader first hands over its buffered bytes, a buffered writer first flushes,
//    and the copy continues with the inner stream, so descriptors under buffers still reach
//    the kernel paths;
//  - a byte-vector writer lets the reader append straight into the vector (read_to_end);
//  - anything else goes through an 8192-byte stack buffer: read, then write_all.
// Interrupted reads and writes are retried; the first other error ends the copy, and the bytes
// written before it have arrived exactly once.
#pragma once

#include "vela/std/io/error.h"
#include "vela/std/io/pipe.h"
#include "vela/std/io/read.h"
#include "vela/std/io/write.h"

namespace vela::std::io {

template <class T>
concept CopyDescriptor = requires(const T& t) {
  requires ::std::is_same_v<decltype(t.copy_properties()), CopyFd>;
};

// The stack-buffer loop.
Result<u64> generic_copy(Read& reader, Write& writer);
// The in-kernel paths between two descriptors, finishing with the loop over `reader` and
// `writer` (the same streams) for whatever the kernel refused.
Result<u64> copy_descriptors(Read& reader, CopyFd from, Write& writer, CopyFd to);
// The whole-file copy's choice for a source known to be a regular file of `from.meta.len`
// bytes: copy_file_range into a regular file, then sendfile unless the destination is a FIFO
// or a socket, then the loop.
Result<u64> copy_from_regular_file(Read& reader, CopyFd from, Write& writer, CopyFd to);

template <class R, class W>
Result<u64> copy(R& reader, W& writer) {
  if constexpr (CopyDescriptor<R> && CopyDescriptor<W>) {
    return copy_descriptors(reader, reader.copy_properties(), writer, writer.copy_properties());
  } else if constexpr (requires { reader.copy_to(writer); }) {
    return reader.copy_to(writer);
  } else if constexpr (requires { writer.copy_from(reader); }) {
    return writer.copy_from(reader);
  } else {
    return generic_copy(reader, writer);
  }
}

}  // namespace vela::std::io
