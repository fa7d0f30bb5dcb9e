/*
 * Gives each check its own function taking nothing but a location, so a call site passes no
 * message or operands. Each function owns one static Str and forwards it with the caller's
 * location to panic_static, which wraps it as a single-piece Arguments and calls panic_fmt. These
 * panics may therefore unwind, unlike the null pointer, misalignment and enum checks of panic.cpp.
 * The texts fall into arithmetic failures and resumptions of coroutine-like bodies after
 * completion, after a panic or after an async drop.
 */
#include "vela/core/panicking/panic_const.h"

#include "vela/core/fmt/arguments.h"
#include "vela/core/panicking/panic.h"

namespace vela::core::panicking::panic_const {
namespace {

// Takes the Str by reference because the Arguments keeps its address; a by-value parameter would
// leave it pointing into this frame, which is gone once the panic unwinds.
[[noreturn]] void panic_static(const Str& message, const Location& loc) {
  panic_fmt(fmt::Arguments::new_const(Slice<Str>(&message, 1)), loc);
}

}  // namespace

void panic_const_add_overflow(const Location& loc) {
  // Static storage keeps the Str object itself, not just its characters, valid after this frame
  // has been unwound. The same holds for each message below.
  static constexpr Str message = "attempt to add with overflow";
  panic_static(message, loc);
}

void panic_const_sub_overflow(const Location& loc) {
  static constexpr Str message = "attempt to subtract with overflow";
  panic_static(message, loc);
}

void panic_const_mul_overflow(const Location& loc) {
  static constexpr Str message = "attempt to multiply with overflow";
  panic_static(message, loc);
}

void panic_const_div_overflow(const Location& loc) {
  // Separate from division by zero: in 32-bit signed arithmetic, -2147483648 / -1 would be
  // 2147483648, one above the maximum.
  static constexpr Str message = "attempt to divide with overflow";
  panic_static(message, loc);
}

void panic_const_rem_overflow(const Location& loc) {
  static constexpr Str message = "attempt to calculate the remainder with overflow";
  panic_static(message, loc);
}

void panic_const_neg_overflow(const Location& loc) {
  // In 8-bit signed arithmetic, negating -128 would need 128, but the maximum is 127.
  static constexpr Str message = "attempt to negate with overflow";
  panic_static(message, loc);
}

void panic_const_shr_overflow(const Location& loc) {
  static constexpr Str message = "attempt to shift right with overflow";
  panic_static(message, loc);
}

void panic_const_shl_overflow(const Location& loc) {
  static constexpr Str message = "attempt to shift left with overflow";
  panic_static(message, loc);
}

void panic_const_div_by_zero(const Location& loc) {
  static constexpr Str message = "attempt to divide by zero";
  panic_static(message, loc);
}

void panic_const_rem_by_zero(const Location& loc) {
  static constexpr Str message = "attempt to calculate the remainder with a divisor of zero";
  panic_static(message, loc);
}

void panic_const_coroutine_resumed(const Location& loc) {
  static constexpr Str message = "coroutine resumed after completion";
  panic_static(message, loc);
}

void panic_const_async_fn_resumed(const Location& loc) {
  static constexpr Str message = "`async fn` resumed after completion";
  panic_static(message, loc);
}

void panic_const_async_gen_fn_resumed(const Location& loc) {
  static constexpr Str message = "`async gen fn` resumed after completion";
  panic_static(message, loc);
}

void panic_const_gen_fn_none(const Location& loc) {
  // Worded differently from its coroutine and async siblings: the text names the expected `None`
  // rather than the resumption.
  static constexpr Str message = "`gen fn` should just keep returning `None` after completion";
  panic_static(message, loc);
}

void panic_const_coroutine_resumed_panic(const Location& loc) {
  static constexpr Str message = "coroutine resumed after panicking";
  panic_static(message, loc);
}

void panic_const_async_fn_resumed_panic(const Location& loc) {
  static constexpr Str message = "`async fn` resumed after panicking";
  panic_static(message, loc);
}

void panic_const_async_gen_fn_resumed_panic(const Location& loc) {
  static constexpr Str message = "`async gen fn` resumed after panicking";
  panic_static(message, loc);
}

void panic_const_gen_fn_none_panic(const Location& loc) {
  static constexpr Str message = "`gen fn` should just keep returning `None` after panicking";
  panic_static(message, loc);
}

void panic_const_coroutine_resumed_drop(const Location& loc) {
  static constexpr Str message = "coroutine resumed after async drop";
  panic_static(message, loc);
}

void panic_const_async_fn_resumed_drop(const Location& loc) {
  static constexpr Str message = "`async fn` resumed after async drop";
  panic_static(message, loc);
}

void panic_const_async_gen_fn_resumed_drop(const Location& loc) {
  static constexpr Str message = "`async gen fn` resumed after async drop";
  panic_static(message, loc);
}

void panic_const_gen_fn_none_drop(const Location& loc) {
  // Here the `gen fn` text does follow the "resumed after" pattern, unlike the completion and
  // panicking variants above.
  static constexpr Str message = "`gen fn` resumed after async drop";
  panic_static(message, loc);
}

}  // namespace vela::core::panicking::panic_const
