// Backtrace: the calling thread's stack, captured now and symbolized the first time it is
// displayed or inspected.
//
//   vela::Backtrace bt = vela::Backtrace::capture();
//   vela::println("{}", bt);     // the frames from the caller of capture on, short form
//   vela::println("{:#}", bt);   // every frame, full form
//
// `capture` captures only when the environment asks for it, once decided per process:
// VELA_LIB_BACKTRACE when it is set (and valid Unicode), else VELA_BACKTRACE; either is "on"
// unless it is exactly "0", and both unset means off. `force_capture` always captures. A
// capture records three words per frame; resolving names, files and lines happens once, under
// a one-time cell, however many threads display the value at the same time.
//
// Display: "disabled backtrace", "unsupported backtrace" (the walk found no frame), or the
// frames. Debug: "<disabled>", "<unsupported>", or "Backtrace " and the list of symbols, each
// as { fn: "name", file: "./src/a.cpp", line: 7 }.
#pragma once

#include "vela/alloc/vec/vec.h"
#include "vela/core/fmt/error.h"
#include "vela/core/mem/move.h"
#include "vela/core/option/option.h"
#include "vela/slice.h"
#include "vela/std/backtrace/frame.h"
#include "vela/types.h"

namespace vela::std::backtrace {

enum class BacktraceStatus : u8 { Unsupported, Disabled, Captured };

// A file name: bytes on this platform; 16-bit units on others (printed as "<unknown>").
class BytesOrWide {
 public:
  static BytesOrWide bytes(::vela::alloc::vec::Vec<u8> b) { return BytesOrWide(::std::move(b)); }
  static BytesOrWide wide(::vela::alloc::vec::Vec<u16> w) { return BytesOrWide(::std::move(w)); }

  bool is_wide() const { return is_wide_; }
  Slice<u8> as_bytes() const { return bytes_.as_slice(); }
  Slice<u16> as_wide() const { return wide_.as_slice(); }
  BytesOrWide clone() const;

 private:
  explicit BytesOrWide(::vela::alloc::vec::Vec<u8>&& b) : bytes_(::std::move(b)), is_wide_(false) {}
  explicit BytesOrWide(::vela::alloc::vec::Vec<u16>&& w) : wide_(::std::move(w)), is_wide_(true) {}
  ::vela::alloc::vec::Vec<u8> bytes_;
  ::vela::alloc::vec::Vec<u16> wide_;
  bool is_wide_;
};

// One function level of a resolved frame; owns copies of what resolution reported.
class BacktraceSymbol {
 public:
  BacktraceSymbol(core::option::Option<::vela::alloc::vec::Vec<u8>> name,
                  core::option::Option<BytesOrWide> filename, core::option::Option<u32> lineno,
                  core::option::Option<u32> colno)
      : name_(::std::move(name)),
        filename_(::std::move(filename)),
        lineno_(lineno),
        colno_(colno) {}

  // The raw (mangled) name.
  [[nodiscard]] core::option::Option<Slice<u8>> name() const {
    if (name_.is_none()) return core::option::None;
    return core::option::Option<Slice<u8>>(name_->as_slice());
  }
  const core::option::Option<BytesOrWide>& filename() const { return filename_; }
  [[nodiscard]] core::option::Option<u32> lineno() const { return lineno_; }
  [[nodiscard]] core::option::Option<u32> colno() const { return colno_; }

 private:
  core::option::Option<::vela::alloc::vec::Vec<u8>> name_;
  core::option::Option<BytesOrWide> filename_;
  core::option::Option<u32> lineno_;
  core::option::Option<u32> colno_;
};

// A captured frame and its symbols (none until the backtrace is resolved; several for a frame
// whose function was inlined into others, innermost first).
class BacktraceFrame {
 public:
  explicit BacktraceFrame(Frame frame) : frame_(frame) {}

  const Frame& frame() const { return frame_; }
  Slice<BacktraceSymbol> symbols() const { return symbols_.as_slice(); }
  ::vela::alloc::vec::Vec<BacktraceSymbol>& symbols_mut() { return symbols_; }

 private:
  Frame frame_;
  ::vela::alloc::vec::Vec<BacktraceSymbol> symbols_;
};

class Backtrace {
 public:
  // Captures when the environment enables it; otherwise the disabled backtrace.
  static Backtrace capture();
  // Captures whatever the environment says.
  static Backtrace force_capture();
  static Backtrace disabled() { return Backtrace(BacktraceStatus::Disabled, nullptr); }

  Backtrace(Backtrace&& o) noexcept : status_(o.status_), capture_(o.capture_) {
    o.capture_ = nullptr;
  }
  Backtrace& operator=(Backtrace&& o) noexcept;
  Backtrace(const Backtrace&) = delete;
  Backtrace& operator=(const Backtrace&) = delete;
  ~Backtrace();

  BacktraceStatus status() const { return status_; }
  // The frames from the caller of the capturing function on, resolved first if they are not
  // yet; empty unless captured.
  Slice<BacktraceFrame> frames() const;

  // Every captured frame, resolved, and where the caller's frames start.
  struct Capture;
  const Capture* raw_capture() const { return capture_; }
  Slice<BacktraceFrame> all_frames() const;
  usize actual_start() const;

 private:
  Backtrace(BacktraceStatus status, Capture* capture) : status_(status), capture_(capture) {}
  static Backtrace create(usize marker);

  BacktraceStatus status_;
  Capture* capture_;
};

}  // namespace vela::std::backtrace

namespace vela {
using std::backtrace::Backtrace;
}  // namespace vela

namespace vela::core::fmt {
class Formatter;
template <class T>
struct Display;
template <class T>
struct Debug;
template <>
struct Display<std::backtrace::Backtrace> {
  static Result fmt(const std::backtrace::Backtrace& bt, Formatter& f);
};
template <>
struct Debug<std::backtrace::Backtrace> {
  static Result fmt(const std::backtrace::Backtrace& bt, Formatter& f);
};
template <>
struct Debug<std::backtrace::BacktraceFrame> {
  static Result fmt(const std::backtrace::BacktraceFrame& frame, Formatter& f);
};
template <>
struct Debug<std::backtrace::BacktraceSymbol> {
  static Result fmt(const std::backtrace::BacktraceSymbol& symbol, Formatter& f);
};
template <>
struct Debug<std::backtrace::BytesOrWide> {
  static Result fmt(const std::backtrace::BytesOrWide& file, Formatter& f);
};
}  // namespace vela::core::fmt
