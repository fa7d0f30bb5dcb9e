#include "vela/std/io/stdio.h"

#include "vela/core/fmt/front_end.h"
#include "vela/std/io/impls.h"
#include "vela/std/sys/pal/unix/kernel_copy.h"

namespace vela::std::io::stdio {
namespace {

namespace raw = sys::stdio::unix;
using sys::stdio::unix::is_ebadf;

// A process-wide value that is never destroyed: other threads may still print while the
// process exits, and what exit leaves unflushed (standard output locked by another thread)
// must stay so.
template <class T>
union Forever {
  constexpr Forever() : value() {}
  ~Forever() {}
  T value;
};

// The stream shared by every Stdin handle, made on first use.
constinit Forever<sync::OnceLock<StdinInner>> STDIN;
// The stream shared by every Stdout handle, made on first use.
constinit Forever<sync::OnceLock<StdoutInner>> STDOUT;

const StdoutInner& stdout_inner() {
  return STDOUT.value.get_or_init([] {
    return StdoutInner(
        core::cell::RefCell<LineWriter<StdoutRaw>>(LineWriter<StdoutRaw>(StdoutRaw())));
  });
}

// The thread's capture sink.
VELA_THREAD_LOCAL(Option<LocalStream>, OUTPUT_CAPTURE);

Result<usize> written_or_all(Result<usize> r, usize all) {
  if (r.is_err() && is_ebadf(r.error())) return Ok(all);
  return r;
}

Result<usize> write_output(i32 fd, Slice<u8> buf) {
  return written_or_all(raw::Output{fd}.write(buf), buf.len());
}

// A closed descriptor takes every slice, also those past the ones one call passes on.
Result<usize> write_output_vectored(i32 fd, Slice<IoSlice> bufs) {
  return written_or_all(raw::Output{fd}.write_vectored(bufs), total_len(bufs));
}

// Puts the sink back into the thread's slot when the captured print ends, however it ends.
class RestoreCapture {
 public:
  explicit RestoreCapture(LocalStream&& sink) : sink_(::std::move(sink)) {}
  RestoreCapture(const RestoreCapture&) = delete;
  RestoreCapture& operator=(const RestoreCapture&) = delete;
  ~RestoreCapture() noexcept(false) {
    Option<LocalStream> back(::std::move(sink_));
    // Whatever was installed meanwhile is dropped.
    (void)OUTPUT_CAPTURE.try_with([&](Option<LocalStream>& slot) { slot = ::std::move(back); });
  }
  const LocalStream& sink() const { return sink_; }

 private:
  LocalStream sink_;
};

template <class Stream>
void print_to(const core::fmt::Arguments& args, Stream (*get)(), Str label) {
  if (print_to_buffer_if_capture_used(args)) return;
  Result<Unit> r = get().write_fmt(args);
  if (r.is_err()) vela::panic("failed printing to {}: {}", label, r.error());
}

}  // namespace

constinit StderrInner INSTANCE;
Atomic<bool> OUTPUT_CAPTURE_USED{false};

Result<usize> StdinRaw::read(MutSlice<u8> buf) {
  Result<usize> r = raw::Stdin{}.read(buf);
  if (r.is_err() && is_ebadf(r.error())) return Ok(usize{0});
  return r;
}

Result<usize> StdinRaw::read_vectored(MutSlice<IoSliceMut> bufs) {
  Result<usize> r = raw::Stdin{}.read_vectored(bufs);
  if (r.is_err() && is_ebadf(r.error())) return Ok(usize{0});
  return r;
}

Result<Unit> StdinRaw::read_buf(BorrowedCursor cursor) {
  Result<Unit> r = raw::Stdin{}.read_buf(cursor);
  if (r.is_err() && is_ebadf(r.error())) return Ok();
  return r;
}

CopyFd StdinRaw::copy_properties() const {
  return CopyFd{raw::STDIN_FD, sys::pal::unix::kernel_copy::fd_meta(raw::STDIN_FD)};
}

Result<usize> StdoutRaw::write(Slice<u8> buf) {
  return write_output(raw::STDOUT_FD, buf);
}
Result<usize> StdoutRaw::write_vectored(Slice<IoSlice> bufs) {
  return write_output_vectored(raw::STDOUT_FD, bufs);
}
Result<usize> StderrRaw::write(Slice<u8> buf) {
  return write_output(raw::STDERR_FD, buf);
}
Result<usize> StderrRaw::write_vectored(Slice<IoSlice> bufs) {
  return write_output_vectored(raw::STDERR_FD, bufs);
}

CopyFd StderrLock::copy_properties() const {
  return CopyFd{raw::STDERR_FD, sys::pal::unix::kernel_copy::fd_meta(raw::STDERR_FD)};
}

StdinLock Stdin::lock() const {
  sync::LockResult<sync::MutexGuard<BufReader<StdinRaw>>> r = inner_->lock();
  if (r.is_ok()) return StdinLock(::std::move(*r));
  return StdinLock(::std::move(r).error().into_inner());
}

Stdin stdin() {
  return Stdin(STDIN.value.get_or_init(
      [] { return StdinInner(BufReader<StdinRaw>(STDIN_BUF_SIZE, StdinRaw())); }));
}

Stdout stdout() {
  return Stdout(stdout_inner());
}

Stderr stderr() {
  return Stderr(INSTANCE);
}

bool print_to_buffer_if_capture_used(const core::fmt::Arguments& args) {
  if (!OUTPUT_CAPTURE_USED.load(Ordering::Relaxed)) return false;
  auto taken = OUTPUT_CAPTURE.try_with([](Option<LocalStream>& slot) { return slot.take(); });
  if (taken.is_err() || taken->is_none()) return false;
  // While the sink is out of the slot, a print from inside the formatting goes to the real
  // stream instead of into the sink it is already writing.
  RestoreCapture restore(::std::move(**taken));
  {
    sync::LockResult<sync::MutexGuard<::vela::alloc::vec::Vec<u8>>> locked = restore.sink()->lock();
    sync::MutexGuard<::vela::alloc::vec::Vec<u8>> guard =
        locked.is_ok() ? ::std::move(*locked) : ::std::move(locked).error().into_inner();
    VecWriter out(*guard);
    (void)out.write_fmt(args);
  }
  return true;
}

void _print(const core::fmt::Arguments& args) {
  print_to(args, &stdout, "stdout");
}

void _eprint(const core::fmt::Arguments& args) {
  print_to(args, &stderr, "stderr");
}

void attempt_print_to_stderr(const core::fmt::Arguments& args) {
  if (print_to_buffer_if_capture_used(args)) return;
  (void)stderr().write_fmt(args);
}

core::result::Result<Option<LocalStream>, thread::AccessError> try_set_output_capture(
    Option<LocalStream> sink) {
  if (sink.is_none() && !OUTPUT_CAPTURE_USED.load(Ordering::Relaxed))
    return Ok(Option<LocalStream>());
  OUTPUT_CAPTURE_USED.store(true, Ordering::Relaxed);
  return OUTPUT_CAPTURE.try_with([&](Option<LocalStream>& slot) {
    Option<LocalStream> old = slot.take();
    slot = ::std::move(sink);
    return old;
  });
}

Option<LocalStream> set_output_capture(Option<LocalStream> sink) {
  auto r = try_set_output_capture(::std::move(sink));
  if (r.is_err()) thread::local::panic_access_error();
  return ::std::move(*r);
}

void cleanup() {
  bool made_now = false;
  const StdoutInner& out = STDOUT.value.get_or_init([&] {
    made_now = true;
    // Created only at exit: unbuffered from the start, for prints from exit handlers.
    return StdoutInner(
        core::cell::RefCell<LineWriter<StdoutRaw>>(LineWriter<StdoutRaw>(0, StdoutRaw())));
  });
  if (made_now) return;
  // A lock that another thread holds (perhaps forever) must not hang the exit.
  Option<sync::ReentrantLockGuard<core::cell::RefCell<LineWriter<StdoutRaw>>>> guard =
      out.try_lock();
  if (guard.is_none()) return;
  // The old writer is flushed as it is replaced (unless its inner writer panicked); errors are
  // ignored.
  *(*guard)->borrow_mut() = LineWriter<StdoutRaw>(0, StdoutRaw());
}

}  // namespace vela::std::io::stdio

namespace vela::core::fmt {

Result Debug<::vela::std::io::stdio::Stdin>::fmt(const ::vela::std::io::stdio::Stdin&,
                                                 Formatter& f) {
  return f.debug_struct("Stdin").finish_non_exhaustive();
}
Result Debug<::vela::std::io::stdio::StdinLock>::fmt(const ::vela::std::io::stdio::StdinLock&,
                                                     Formatter& f) {
  return f.debug_struct("StdinLock").finish_non_exhaustive();
}
Result Debug<::vela::std::io::stdio::Stdout>::fmt(const ::vela::std::io::stdio::Stdout&,
                                                  Formatter& f) {
  return f.debug_struct("Stdout").finish_non_exhaustive();
}
Result Debug<::vela::std::io::stdio::StdoutLock>::fmt(const ::vela::std::io::stdio::StdoutLock&,
                                                      Formatter& f) {
  return f.debug_struct("StdoutLock").finish_non_exhaustive();
}
Result Debug<::vela::std::io::stdio::Stderr>::fmt(const ::vela::std::io::stdio::Stderr&,
                                                  Formatter& f) {
  return f.debug_struct("Stderr").finish_non_exhaustive();
}
Result Debug<::vela::std::io::stdio::StderrLock>::fmt(const ::vela::std::io::stdio::StderrLock&,
                                                      Formatter& f) {
  return f.debug_struct("StderrLock").finish_non_exhaustive();
}

}  // namespace vela::core::fmt
