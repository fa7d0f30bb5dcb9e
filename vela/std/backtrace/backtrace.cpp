/*
 * Records a stack walk as bare instruction pointers and puts off the lookup of names, files and
 * lines until the frames are read. create walks the stack under the backtrace lock and notes where
 * the caller's own frames begin; all_frames and frames run Capture::resolve first, which fills in
 * the symbols once. The Display and Debug forms read through these accessors, so the first print
 * pays for symbolization. Whether capture walks at all comes from the environment and is cached
 * for the process, while force_capture skips that check.
 */
#include "vela/std/backtrace/backtrace.h"

#include "vela/core/fmt/builders.h"
#include "vela/core/fmt/formatter.h"
#include "vela/core/fmt/front_end.h"
#include "vela/core/sync/atomic.h"
#include "vela/std/backtrace/current_dir.h"
#include "vela/std/backtrace/fmt.h"
#include "vela/std/backtrace/symbol_name.h"
#include "vela/std/backtrace/symbolize/cache.h"
#include "vela/std/env/vars.h"
#include "vela/std/sys/backtrace/lock.h"
#include "vela/std/sys/sync/once/futex.h"

namespace vela::std::backtrace {

using core::option::None;
using core::option::Option;
using ::vela::alloc::vec::Vec;

struct Backtrace::Capture {
  Vec<BacktraceFrame> frames;
  // Index of the first frame to show by default. It stays 0 when the walk never meets the marker,
  // so no frame is hidden then.
  usize actual_start = 0;
  sys::sync::once::futex::Once resolved;

  void resolve();
};

namespace {

// Whether capture captures: 0 not decided, 1 disabled, 2 enabled.
Atomic<u8> ENABLED{0};

// "set and valid Unicode": the variable's value, or none. Read through the environment
// functions, so under the environment lock like every other read of this library.
Option<::vela::alloc::string::String> env_text(const char* name) {
  auto value = env::var(name);
  if (value.is_err()) return None;
  return Option<::vela::alloc::string::String>(::std::move(*value));
}

// Reads the environment until an answer is cached; changes to the variables after that have no
// effect. VELA_LIB_BACKTRACE takes precedence when present: with it at "0" and VELA_BACKTRACE at
// "1" the answer is false. With neither readable the answer is false too.
bool enabled() {
  switch (ENABLED.load(Ordering::Relaxed)) {
    case 1:
      return false;
    case 2:
      return true;
    default:
      break;
  }
  bool on;
  if (auto lib = env_text("VELA_LIB_BACKTRACE"); lib.is_some()) {
    on = lib->as_str() != "0";
  } else {
    auto any = env_text("VELA_BACKTRACE");
    on = any.is_some() && any->as_str() != "0";
  }
  // Concurrent first callers compute the same answer; a plain store is enough.
  ENABLED.store(on ? 2 : 1, Ordering::Relaxed);
  return on;
}

// Copies the bytes so that the stored symbol does not depend on the Symbol lent to the resolve
// callback.
Option<Vec<u8>> copy_name(const symbolize::Symbol& s) {
  Option<Slice<u8>> b = s.name_bytes();
  if (b.is_none()) return None;
  return Option<Vec<u8>>(Vec<u8>::from_slice(*b));
}

Option<BytesOrWide> copy_file(const symbolize::Symbol& s) {
  Option<Slice<u8>> f = s.filename_raw();
  if (f.is_none()) return None;
  return Option<BytesOrWide>(BytesOrWide::bytes(Vec<u8>::from_slice(*f)));
}

}  // namespace

BytesOrWide BytesOrWide::clone() const {
  if (is_wide_) return BytesOrWide(wide_.clone());
  return BytesOrWide(bytes_.clone());
}

// The Once matters because symbols are appended: a second run would list each of them twice. The
// callback may push several symbols for one frame, or none.
void Backtrace::Capture::resolve() {
  resolved.call_with(true, [this](sys::sync::once::futex::OnceState&) {
    sys::backtrace::BacktraceLock guard = sys::backtrace::lock();
    for (BacktraceFrame& frame : frames) {
      // Zero is kept as it is, since subtracting one would wrap to the highest address. An ip of
      // 0x1005 is looked up as 0x1004.
      usize ip = frame.frame().ip();
      // A return address points after the call; the call itself is one byte before.
      usize addr = ip == 0 ? 0 : ip - 1;
      Vec<BacktraceSymbol>& out = frame.symbols_mut();
      symbolize::resolve(addr, [&out](const symbolize::Symbol& s) {
        out.push(BacktraceSymbol(copy_name(s), copy_file(s), s.lineno(), s.colno()));
      });
    }
  });
}

// Kept out of line and away from a tail call, so that capture's own frame is on the stack when
// the walk meets it.
__attribute__((noinline)) Backtrace Backtrace::create(usize marker) {
  sys::backtrace::BacktraceLock guard = sys::backtrace::lock();
  auto capture = ::vela::alloc::boxed::Box<Capture>::make();
  Vec<BacktraceFrame>& frames = capture->frames;
  frames.reserve(64);  // most stacks fit, so the walk seldom grows the vector
  bool found = false;
  // Frames up to and including the marker are stored too, since the full form prints them. If the
  // walk meets create, capture, then the caller, the marker matches on the second push and
  // actual_start becomes 2, the caller's index.
  trace_unsynchronized([&](const Frame& raw) {
    usize ip = raw.ip(), sp = raw.sp();
    if (found) {
      frames.push(BacktraceFrame(Frame::cloned_lazy(ip, sp)));
    } else {
      // The symbol address serves to find the marker, so frames after the match are stored without
      // computing it.
      usize sym = raw.symbol_address();
      frames.push(BacktraceFrame(Frame::cloned(ip, sp, sym)));
      if (sym == marker) {
        found = true;
        capture->actual_start = frames.len();
      }
    }
    return true;
  });
  if (frames.is_empty()) return Backtrace(BacktraceStatus::Unsupported, nullptr);
  // Ownership of the capture passes to the Backtrace as a raw pointer; the destructor and move
  // assignment turn it back into a Box to free it.
  return Backtrace(BacktraceStatus::Captured, capture.into_raw());
}

__attribute__((noinline)) Backtrace Backtrace::capture() {
  if (!enabled()) return disabled();
  Backtrace bt = create(reinterpret_cast<usize>(&Backtrace::capture));
  // Leaves work to do after the call, so the compiler cannot make it a tail call and drop the
  // frame whose address is the marker.
  __asm__ volatile("" ::: "memory");
  return bt;
}

__attribute__((noinline)) Backtrace Backtrace::force_capture() {
  // The marker must be this function's own address. With capture's address nothing would match,
  // and the frames of the capturing code would be shown.
  Backtrace bt = create(reinterpret_cast<usize>(&Backtrace::force_capture));
  __asm__ volatile("" ::: "memory");
  return bt;
}

// The source keeps its status but loses its capture, so a moved-from Captured value yields empty
// frames.
Backtrace& Backtrace::operator=(Backtrace&& o) noexcept {
  if (this != &o) {
    if (capture_ != nullptr) (void)::vela::alloc::boxed::Box<Capture>::from_raw(capture_);
    status_ = o.status_;
    capture_ = o.capture_;
    o.capture_ = nullptr;
  }
  return *this;
}

Backtrace::~Backtrace() {
  if (capture_ != nullptr) (void)::vela::alloc::boxed::Box<Capture>::from_raw(capture_);
}

// The returned slice points into the capture, so it must not outlive this Backtrace.
Slice<BacktraceFrame> Backtrace::all_frames() const {
  if (capture_ == nullptr) return Slice<BacktraceFrame>();
  capture_->resolve();
  return capture_->frames.as_slice();
}

usize Backtrace::actual_start() const {
  return capture_ == nullptr ? 0 : capture_->actual_start;
}

// actual_start was taken from the vector's length during the walk, so it cannot exceed the total:
// 5 frames with a start of 2 leave 3.
Slice<BacktraceFrame> Backtrace::frames() const {
  Slice<BacktraceFrame> all = all_frames();
  usize start = actual_start();
  return Slice<BacktraceFrame>(all.data() + start, all.len() - start);
}

}  // namespace vela::std::backtrace

namespace vela::core::fmt {

using std::backtrace::Backtrace;
using std::backtrace::BacktraceFrame;
using std::backtrace::BacktraceStatus;
using std::backtrace::BacktraceSymbol;
using std::backtrace::BytesOrWide;
using std::backtrace::PrintFmt;

namespace {

std::backtrace::FileName file_name_of(const BytesOrWide& b) {
  return std::backtrace::FileName{b.is_wide(), b.as_bytes()};
}

}  // namespace

Result Display<Backtrace>::fmt(const Backtrace& bt, Formatter& f) {
  switch (bt.status()) {
    case BacktraceStatus::Unsupported:
      return f.write_str("unsupported backtrace");
    case BacktraceStatus::Disabled:
      return f.write_str("disabled backtrace");
    case BacktraceStatus::Captured:
      break;
  }
  // The alternate form also shows the frames of the capture itself, which the short form skips.
  bool full = f.flag_alternate();
  Slice<BacktraceFrame> frames = full ? bt.all_frames() : bt.frames();
  auto cwd = std::backtrace::current_dir();
  core::option::Option<std::path::Path> cwd_path;
  if (cwd.is_some()) cwd_path = cwd->as_path();
  std::backtrace::BacktraceFmt out(f, full ? PrintFmt::Full : PrintFmt::Short, cwd_path);
  for (const BacktraceFrame& frame : frames) {
    usize ip = frame.frame().ip();
    out.begin_frame();
    // A frame that resolved to nothing still gets an entry with its address, so the gap stays
    // visible.
    if (frame.symbols().is_empty()) {
      VELA_FMT_TRY(out.symbol(ip, nullptr, None, None, None));
    }
    // Symbols of one frame share its ip and a single begin_frame and end_frame pair.
    for (const BacktraceSymbol& s : frame.symbols()) {
      core::option::Option<std::backtrace::FileName> file;
      if (s.filename().is_some()) file = file_name_of(*s.filename());
      if (s.name().is_some()) {
        std::backtrace::SymbolName name(*s.name());
        VELA_FMT_TRY(out.symbol(ip, &name, file, s.lineno(), s.colno()));
      } else {
        VELA_FMT_TRY(out.symbol(ip, nullptr, file, s.lineno(), s.colno()));
      }
    }
    out.end_frame();
  }
  return ok();
}

// Gives one flat list of symbols, not grouped by frame: frames with 2, 0 and 1 symbols make three
// entries.
Result Debug<Backtrace>::fmt(const Backtrace& bt, Formatter& f) {
  switch (bt.status()) {
    case BacktraceStatus::Unsupported:
      return f.write_str("<unsupported>");
    case BacktraceStatus::Disabled:
      return f.write_str("<disabled>");
    case BacktraceStatus::Captured:
      break;
  }
  VELA_FMT_TRY(f.write_str("Backtrace "));
  auto list = f.debug_list();
  for (const BacktraceFrame& frame : bt.frames()) {
    if (frame.frame().ip() == 0) continue;
    for (const BacktraceSymbol& s : frame.symbols()) list.entry(s);
  }
  return list.finish();
}

Result Debug<BacktraceFrame>::fmt(const BacktraceFrame& frame, Formatter& f) {
  auto list = f.debug_list();
  for (const BacktraceSymbol& s : frame.symbols()) list.entry(s);
  return list.finish();
}

Result Debug<BacktraceSymbol>::fmt(const BacktraceSymbol& s, Formatter& f) {
  VELA_FMT_TRY(f.write_str("{ "));
  if (s.name().is_some()) {
    std::backtrace::SymbolName name(*s.name());
    VELA_FMT_TRY(::vela::write(f, "fn: \"{:#}\"", name));
  } else {
    VELA_FMT_TRY(f.write_str("fn: <unknown>"));
  }
  if (s.filename().is_some()) {
    VELA_FMT_TRY(f.write_str(", file: \""));
    VELA_FMT_TRY(Debug<BytesOrWide>::fmt(*s.filename(), f));
    VELA_FMT_TRY(f.write_str("\""));
  }
  if (s.lineno().is_some()) VELA_FMT_TRY(::vela::write(f, ", line: {}", *s.lineno()));
  return f.write_str(" }");
}

// Writes no quotes, which the symbol's form adds around it, and uses the short style even under
// the alternate flag.
Result Debug<BytesOrWide>::fmt(const BytesOrWide& file, Formatter& f) {
  auto cwd = std::backtrace::current_dir();
  core::option::Option<std::path::Path> cwd_path;
  if (cwd.is_some()) cwd_path = cwd->as_path();
  return std::backtrace::output_filename(f, file_name_of(file), PrintFmt::Short, cwd_path);
}

}  // namespace vela::core::fmt
