// Frame: one stack frame as the walk sees it, and the walk itself.
//
// During a walk a frame is raw: it refers to the unwinder's context and is valid only inside
// the step that receives it. `clone` keeps the three values that outlive the walk: the
// instruction pointer, the stack pointer (the frame's canonical frame address) and the start
// of the enclosing function. A clone may leave the function start to be looked up when asked
// (the lookup costs as much as a step of the walk, and a capture needs it only for its first
// frames); the value is the same either way.
//
//   backtrace::trace([&](const Frame& f) { ips.push(f.ip()); return true; });
#pragma once

#include <type_traits>

#include "vela/core/fmt/error.h"
#include "vela/std/sys/backtrace/unwind.h"
#include "vela/types.h"

namespace vela::std::backtrace {

class Frame {
 public:
  static Frame raw(sys::backtrace::unwind::RawContext* ctx) { return Frame(ctx); }
  static Frame cloned(usize ip, usize sp, usize symbol_address) {
    return Frame(ip, sp, symbol_address);
  }
  // A clone whose function start is looked up when asked.
  static Frame cloned_lazy(usize ip, usize sp) { return Frame(ip, sp, UNKNOWN); }

  usize ip() const;
  usize sp() const;
  usize symbol_address() const;
  // The values of this frame, valid after the walk.
  Frame clone() const { return Frame(ip(), sp(), symbol_address()); }
  bool is_raw() const { return ctx_ != nullptr; }

 private:
  static constexpr usize UNKNOWN = ~usize{0};
  explicit Frame(sys::backtrace::unwind::RawContext* ctx) : ctx_(ctx), ip_(0), sp_(0), sym_(0) {}
  Frame(usize ip, usize sp, usize sym) : ctx_(nullptr), ip_(ip), sp_(sp), sym_(sym) {}

  sys::backtrace::unwind::RawContext* ctx_;
  usize ip_;
  usize sp_;
  usize sym_;
};

namespace detail {
template <class F>
bool trace_step(sys::backtrace::unwind::RawContext* ctx, void* data) {
  return (*static_cast<F*>(data))(Frame::raw(ctx));
}
}  // namespace detail

// Walks the calling thread's stack, innermost frame first, calling `f(frame)` until it returns
// false. Not synchronized: the caller holds the backtrace lock.
template <class F>
void trace_unsynchronized(F&& f) {
  sys::backtrace::unwind::trace_raw(&detail::trace_step<::std::remove_reference_t<F>>, &f);
}

}  // namespace vela::std::backtrace

namespace vela::core::fmt {
class Formatter;
template <class T>
struct Debug;
// Frame { ip: 0x..., symbol_address: 0x... }
template <>
struct Debug<std::backtrace::Frame> {
  static Result fmt(const std::backtrace::Frame& frame, Formatter& f);
};
}  // namespace vela::core::fmt
