/*
 * Moves everything from a reader to a writer, through the kernel where it can and through a stack
 * buffer otherwise. The two descriptor functions try kernel steps in a fixed order and pass each
 * outcome to settle, which either ends the copy or lets the next step go on. One running total
 * spans all the steps, and the closing loop adds its own count to it.
 */
#include "vela/std/io/copy.h"

#include "vela/std/sys/pal/unix/kernel_copy.h"

namespace vela::std::io {
namespace {

namespace kc = sys::pal::unix::kernel_copy;

constexpr u64 ALL = ~u64{0};

// Adds a kernel step's result to `written`: true when the copy is over (`out` then holds the
// result), false when the caller should go on.
bool settle(kc::CopyResult step, u64& written, Result<u64>& out) {
  // Added before the tag is examined, because a step that falls back may already have moved bytes.
  // If splice moves 4096 bytes and falls back, and the loop then copies 100, the caller gets 4196.
  written += step.written();
  switch (step.tag()) {
    case kc::CopyResult::Ended:
      out = Ok(written);
      return true;
    case kc::CopyResult::Error:
      out = Err(step.take_error());
      return true;
    case kc::CopyResult::Fallback:
      break;
  }
  return false;
}

Result<u64> finish_with_loop(Read& reader, Write& writer, u64 written) {
  Result<u64> rest = generic_copy(reader, writer);
  VELA_IO_TRY(rest);
  return Ok(written + *rest);
}

}  // namespace

Result<u64> generic_copy(Read& reader, Write& writer) {
  u8 storage[DEFAULT_BUF_SIZE];
  // Initialised bytes are remembered across rounds, so a reader that needs initialised memory
  // has it zeroed once.
  BorrowedBuf buf = BorrowedBuf::uninit(storage, sizeof storage);
  u64 total = 0;
  for (;;) {
    Result<Unit> step = reader.read_buf(buf.unfilled());
    if (step.is_err()) {
      if (step.error().is_interrupted()) continue;
      return Err(::std::move(step).error());
    }
    // A successful read that leaves the buffer empty means end of input. The test depends on the
    // clear() that closes each round.
    if (buf.len() == 0) return Ok(total);
    Result<Unit> wrote = writer.write_all(buf.filled());
    VELA_IO_TRY(wrote);
    total += buf.len();
    buf.clear();
  }
}

Result<u64> copy_descriptors(Read& reader, CopyFd from, Write& writer, CopyFd to) {
  u64 written = 0;
  Result<u64> out = Ok(u64{0});
  if (from.meta.is_regular_file() && to.meta.is_regular_file()) {
    if (settle(kc::copy_regular_files(from.fd, to.fd, ALL), written, out)) return out;
  }
  if (from.meta.maybe_fifo() || to.meta.maybe_fifo()) {
    if (settle(kc::sendfile_splice(kc::SpliceMode::Splice, from.fd, to.fd, ALL), written, out))
      return out;
  }
  if (from.meta.potential_sendfile_source()) {
    if (settle(kc::sendfile_splice(kc::SpliceMode::Sendfile, from.fd, to.fd, ALL), written, out))
      return out;
  }
  return finish_with_loop(reader, writer, written);
}

Result<u64> copy_from_regular_file(Read& reader, CopyFd from, Write& writer, CopyFd to) {
  u64 written = 0;
  Result<u64> out = Ok(u64{0});
  // A length of 0 does not prove the file empty: files under /proc report 0 and still yield bytes.
  // Such sources skip both kernel steps and are read to their end by the loop.
  if (to.meta.is_regular_file() && from.meta.len != 0) {
    if (settle(kc::copy_regular_files(from.fd, to.fd, ALL), written, out)) return out;
  }
  if (from.meta.len != 0 && !to.meta.maybe_fifo() && !to.meta.maybe_socket()) {
    if (settle(kc::sendfile_splice(kc::SpliceMode::Sendfile, from.fd, to.fd, ALL), written, out))
      return out;
  }
  return finish_with_loop(reader, writer, written);
}

}  // namespace vela::std::io
