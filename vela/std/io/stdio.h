// The standard streams: descriptors 0, 1 and 2 as three process-wide handles, the printing
// entry points behind vela::print and vela::println, and per-thread output capture.
//
//   standard input   a Mutex around a BufReader of 8192 bytes, made on first use
//   standard output  a ReentrantLock around a RefCell around a LineWriter of 1024 bytes, made
//                    on first use; re-entrant so that a thread holding the lock can print
//   standard error   a ReentrantLock around a RefCell around the raw stream, unbuffered, a
//                    static value that exists from the start (INSTANCE)
//
// A closed descriptor is never an error: reads see the end of input and writes succeed
// without writing. Standard output's lock is taken for each operation and its cell is borrowed
// for one write call at a time, so a print made from inside the formatting of another print
// (a Display implementation that prints) lands between the outer print's pieces. At exit the
// runtime calls `cleanup`, which flushes standard output and leaves it unbuffered.
//
// Output capture: a thread that installs a sink (set_output_capture) has its prints and panic
// reports appended to the sink's byte vector instead of reaching the descriptors.
#pragma once

#include "vela/alloc/string/string.h"
#include "vela/alloc/sync/arc.h"
#include "vela/alloc/vec/vec.h"
#include "vela/core/cell/ref_cell.h"
#include "vela/core/fmt/arguments.h"
#include "vela/core/fmt/formatter.h"
#include "vela/core/option/option.h"
#include "vela/core/sync/atomic.h"
#include "vela/std/io/buf_read.h"
#include "vela/std/io/buffered/bufreader.h"
#include "vela/std/io/buffered/linewriter.h"
#include "vela/std/io/error.h"
#include "vela/std/io/pipe.h"
#include "vela/std/io/read.h"
#include "vela/std/io/stdio_cleanup.h"
#include "vela/std/io/write.h"
#include "vela/std/sync/mutex.h"
#include "vela/std/sync/once_lock.h"
#include "vela/std/sync/reentrant_lock.h"
#include "vela/std/sys/stdio/unix.h"
#include "vela/std/thread/local.h"

namespace vela::std::io::stdio {

// The standard input buffer's size.
inline constexpr usize STDIN_BUF_SIZE = DEFAULT_BUF_SIZE;

// The raw streams with the closed-descriptor rule: EBADF becomes end of input (reads) or a
// write of everything (writes). The loops built on them (read_exact, read_to_end, write_all,
// write_fmt, the flushes of the buffers above) inherit the rule.
class StdinRaw final : public Read {
 public:
  constexpr StdinRaw() = default;
  Result<usize> read(MutSlice<u8> buf) override;
  Result<usize> read_vectored(MutSlice<IoSliceMut> bufs) override;
  bool is_read_vectored() const override { return true; }
  Result<Unit> read_buf(BorrowedCursor cursor) override;
  CopyFd copy_properties() const;
};

class StdoutRaw final : public Write {
 public:
  constexpr StdoutRaw() = default;
  Result<usize> write(Slice<u8> buf) override;
  Result<usize> write_vectored(Slice<IoSlice> bufs) override;
  bool is_write_vectored() const override { return true; }
  Result<Unit> flush() override { return Ok(); }
};

class StderrRaw final : public Write {
 public:
  constexpr StderrRaw() = default;
  Result<usize> write(Slice<u8> buf) override;
  Result<usize> write_vectored(Slice<IoSlice> bufs) override;
  bool is_write_vectored() const override { return true; }
  Result<Unit> flush() override { return Ok(); }
};

using StdinInner = sync::Mutex<BufReader<StdinRaw>>;
using StdoutInner = sync::ReentrantLock<core::cell::RefCell<LineWriter<StdoutRaw>>>;
using StderrInner = sync::ReentrantLock<core::cell::RefCell<StderrRaw>>;

// Exclusive use of standard input's buffer for the lock's lifetime.
class StdinLock final : public BufRead {
 public:
  explicit StdinLock(sync::MutexGuard<BufReader<StdinRaw>>&& guard)
      : guard_(static_cast<sync::MutexGuard<BufReader<StdinRaw>>&&>(guard)) {}
  StdinLock(StdinLock&&) = default;

  Result<usize> read(MutSlice<u8> buf) override { return guard_->read(buf); }
  Result<usize> read_vectored(MutSlice<IoSliceMut> bufs) override {
    return guard_->read_vectored(bufs);
  }
  bool is_read_vectored() const override { return guard_->is_read_vectored(); }
  Result<Unit> read_buf(BorrowedCursor cursor) override { return guard_->read_buf(cursor); }
  Result<Unit> read_exact(MutSlice<u8> buf) override { return guard_->read_exact(buf); }
  Result<Unit> read_buf_exact(BorrowedCursor cursor) override {
    return guard_->read_buf_exact(cursor);
  }
  Result<usize> read_to_end(::vela::alloc::vec::Vec<u8>& buf) override {
    return guard_->read_to_end(buf);
  }
  Result<usize> read_to_string(::vela::alloc::string::String& buf) override {
    return guard_->read_to_string(buf);
  }
  Result<Slice<u8>> fill_buf() override { return guard_->fill_buf(); }
  void consume(usize amount) override { guard_->consume(amount); }
  Result<usize> read_until(u8 delim, ::vela::alloc::vec::Vec<u8>& buf) override {
    return guard_->read_until(delim, buf);
  }
  Result<usize> read_line(::vela::alloc::string::String& buf) override {
    return guard_->read_line(buf);
  }

  // io::copy from standard input: the buffered bytes first, then from the descriptor.
  template <class W>
  Result<u64> copy_to(W& writer);

 private:
  sync::MutexGuard<BufReader<StdinRaw>> guard_;
};

// A handle to standard input. Each operation locks the shared buffer for its duration.
class Stdin final : public Read {
 public:
  explicit Stdin(const StdinInner& inner) : inner_(&inner) {}

  // The lock; a lock poisoned by an earlier panic is used anyway.
  StdinLock lock() const;
  // One line, with its newline, appended to buf (0 at the end of input).
  Result<usize> read_line(::vela::alloc::string::String& buf) const {
    return lock().read_line(buf);
  }
  // The lines of standard input, without their "\n" or "\r\n", holding the lock.
  Lines<StdinLock> lines() const { return Lines<StdinLock>(lock()); }

  Result<usize> read(MutSlice<u8> buf) override { return lock().read(buf); }
  Result<usize> read_vectored(MutSlice<IoSliceMut> bufs) override {
    return lock().read_vectored(bufs);
  }
  bool is_read_vectored() const override { return true; }
  Result<Unit> read_buf(BorrowedCursor cursor) override { return lock().read_buf(cursor); }
  Result<Unit> read_exact(MutSlice<u8> buf) override { return lock().read_exact(buf); }
  Result<Unit> read_buf_exact(BorrowedCursor cursor) override {
    return lock().read_buf_exact(cursor);
  }
  Result<usize> read_to_end(::vela::alloc::vec::Vec<u8>& buf) override {
    return lock().read_to_end(buf);
  }
  Result<usize> read_to_string(::vela::alloc::string::String& buf) override {
    return lock().read_to_string(buf);
  }

 private:
  const StdinInner* inner_;
};

// The writing side of a stream lock: every operation borrows the stream's cell for that one
// call, so a print made from inside the formatting of another finds the cell free.
template <class W>
class CellWriteLock : public Write {
 public:
  using Guard = sync::ReentrantLockGuard<core::cell::RefCell<W>>;

  explicit CellWriteLock(Guard&& guard) : guard_(static_cast<Guard&&>(guard)) {}
  CellWriteLock(CellWriteLock&&) = default;

  Result<usize> write(Slice<u8> buf) override { return guard_->borrow_mut()->write(buf); }
  Result<usize> write_vectored(Slice<IoSlice> bufs) override {
    return guard_->borrow_mut()->write_vectored(bufs);
  }
  bool is_write_vectored() const override { return true; }
  Result<Unit> write_all(Slice<u8> buf) override { return guard_->borrow_mut()->write_all(buf); }
  Result<Unit> write_all_vectored(MutSlice<IoSlice> bufs) override {
    return guard_->borrow_mut()->write_all_vectored(bufs);
  }
  Result<Unit> flush() override { return guard_->borrow_mut()->flush(); }

 protected:
  Guard guard_;
};

// The writing side of a stream handle: every operation takes the handle's lock for its
// duration.
template <class Handle>
class LockingWrite : public Write {
 public:
  Result<usize> write(Slice<u8> buf) override { return self().lock().write(buf); }
  Result<usize> write_vectored(Slice<IoSlice> bufs) override {
    return self().lock().write_vectored(bufs);
  }
  bool is_write_vectored() const override { return true; }
  Result<Unit> write_all(Slice<u8> buf) override { return self().lock().write_all(buf); }
  Result<Unit> write_all_vectored(MutSlice<IoSlice> bufs) override {
    return self().lock().write_all_vectored(bufs);
  }
  Result<Unit> write_fmt(const core::fmt::Arguments& args) override {
    return self().lock().write_fmt(args);
  }
  Result<Unit> flush() override { return self().lock().flush(); }

 private:
  const Handle& self() const { return static_cast<const Handle&>(*this); }
};

// Standard output held by this thread for the lock's lifetime (re-entrant: the same thread may
// lock again, and print, meanwhile).
class StdoutLock final : public CellWriteLock<LineWriter<StdoutRaw>> {
 public:
  using CellWriteLock::CellWriteLock;

  // io::copy into standard output: the line buffer is flushed first, then the copy goes to
  // the descriptor (through the in-kernel paths when the reader has a descriptor).
  template <class R>
  Result<u64> copy_from(R& reader);
};

// A handle to standard output. Each operation takes the re-entrant lock for its duration.
class Stdout final : public LockingWrite<Stdout> {
 public:
  explicit Stdout(const StdoutInner& inner) : inner_(&inner) {}
  StdoutLock lock() const { return StdoutLock(inner_->lock()); }

 private:
  const StdoutInner* inner_;
};

// Standard error held by this thread; nothing is buffered, so flushing does nothing.
class StderrLock final : public CellWriteLock<StderrRaw> {
 public:
  using CellWriteLock::CellWriteLock;
  CopyFd copy_properties() const;
};

class Stderr final : public LockingWrite<Stderr> {
 public:
  explicit Stderr(const StderrInner& inner) : inner_(&inner) {}
  StderrLock lock() const { return StderrLock(inner_->lock()); }

 private:
  const StderrInner* inner_;
};

// Standard error's shared state, built at compile time.
extern constinit StderrInner INSTANCE;

// The handles; standard input and output are made on first use.
Stdin stdin();
Stdout stdout();
Stderr stderr();

// A capture sink: the bytes a thread prints while the sink is installed.
using LocalStream = ::vela::alloc::sync::Arc<sync::Mutex<::vela::alloc::vec::Vec<u8>>>;

// Whether any thread ever installed a sink; false until the first one is, then true for good.
extern Atomic<bool> OUTPUT_CAPTURE_USED;

// Installs `sink` (or nothing) as the calling thread's capture and returns the previous one.
// Clearing a capture on a thread that never had one, before any thread installed one, touches
// no thread-local storage. Panics with the thread-local access message once the thread's
// storage has been destroyed.
Option<LocalStream> set_output_capture(Option<LocalStream> sink);
// As set_output_capture, with that case reported as AccessError.
core::result::Result<Option<LocalStream>, thread::AccessError> try_set_output_capture(
    Option<LocalStream> sink);

// The printing entry points: `args` to standard output (standard error), or to the thread's
// capture sink. A failure other than a closed descriptor panics with
// "failed printing to stdout: {error}" ("stderr").
void _print(const core::fmt::Arguments& args);
void _eprint(const core::fmt::Arguments& args);
// To the capture sink or standard error, ignoring every failure (for panic reports).
void attempt_print_to_stderr(const core::fmt::Arguments& args);
// Writes `args` into the thread's capture sink when one is installed and answers whether it
// did. While the sink is being written, a print made from inside the formatting goes to the
// real stream; the sink is put back afterwards, also when the formatting unwinds.
bool print_to_buffer_if_capture_used(const core::fmt::Arguments& args);

}  // namespace vela::std::io::stdio

#include "vela/std/io/copy.h"

namespace vela::std::io::stdio {

template <class W>
Result<u64> StdinLock::copy_to(W& writer) {
  return guard_->copy_to(writer);
}

template <class R>
Result<u64> StdoutLock::copy_from(R& reader) {
  Result<Unit> flushed = guard_->borrow_mut()->buf_writer().flush_buf();
  VELA_IO_TRY(flushed);
  if constexpr (CopyDescriptor<R>) {
    CopyFd to{sys::stdio::unix::STDOUT_FD,
              sys::pal::unix::kernel_copy::fd_meta(sys::stdio::unix::STDOUT_FD)};
    return copy_descriptors(reader, reader.copy_properties(), *this, to);
  } else {
    return generic_copy(reader, *this);
  }
}

}  // namespace vela::std::io::stdio

namespace vela::std::io {
using stdio::Stderr;
using stdio::stderr;
using stdio::StderrLock;
using stdio::Stdin;
using stdio::stdin;
using stdio::StdinLock;
using stdio::Stdout;
using stdio::stdout;
using stdio::StdoutLock;
}  // namespace vela::std::io

namespace vela::core::fmt {

// Stdin { .. }, StdinLock { .. }, and likewise for the other four.
template <>
struct Debug<::vela::std::io::stdio::Stdin> {
  static Result fmt(const ::vela::std::io::stdio::Stdin&, Formatter& f);
};
template <>
struct Debug<::vela::std::io::stdio::StdinLock> {
  static Result fmt(const ::vela::std::io::stdio::StdinLock&, Formatter& f);
};
template <>
struct Debug<::vela::std::io::stdio::Stdout> {
  static Result fmt(const ::vela::std::io::stdio::Stdout&, Formatter& f);
};
template <>
struct Debug<::vela::std::io::stdio::StdoutLock> {
  static Result fmt(const ::vela::std::io::stdio::StdoutLock&, Formatter& f);
};
template <>
struct Debug<::vela::std::io::stdio::Stderr> {
  static Result fmt(const ::vela::std::io::stdio::Stderr&, Formatter& f);
};
template <>
struct Debug<::vela::std::io::stdio::StderrLock> {
  static Result fmt(const ::vela::std::io::stdio::StderrLock&, Formatter& f);
};

}  // namespace vela::core::fmt
