/*
 * Answers for a frame either from the unwinder's live context or from stored values, with a null
 * ctx_ marking the stored kind.
 */
#include "vela/std/backtrace/frame.h"

#include "vela/core/fmt/formatter.h"

namespace vela::std::backtrace {

usize Frame::ip() const {
  return ctx_ != nullptr ? sys::backtrace::unwind::context_ip(ctx_) : ip_;
}

usize Frame::sp() const {
  return ctx_ != nullptr ? sys::backtrace::unwind::context_cfa(ctx_) : sp_;
}

usize Frame::symbol_address() const {
  // A lazy clone holds UNKNOWN and so takes the lookup below. Its result is not stored, so each
  // further call looks it up again.
  if (ctx_ == nullptr && sym_ != UNKNOWN) return sym_;
  return sys::backtrace::unwind::find_enclosing_function(ip());
}

}  // namespace vela::std::backtrace

namespace vela::core::fmt {

Result Debug<std::backtrace::Frame>::fmt(const std::backtrace::Frame& frame, Formatter& f) {
  const void* ip = reinterpret_cast<const void*>(frame.ip());
  const void* sym = reinterpret_cast<const void*>(frame.symbol_address());
  return f.debug_struct_field2_finish("Frame", "ip", ip, "symbol_address", sym);
}

}  // namespace vela::core::fmt
