// The fixed-message panics of the checks that compiled code inserts (overflow, division by
// zero, resumed coroutines). Each takes only the location and panics with its static message.
#pragma once

#include "vela/core/panic/location.h"

namespace vela::core::panicking::panic_const {

using panic::location::Location;

// "attempt to add with overflow"
[[noreturn]] void panic_const_add_overflow(const Location& loc = Location::caller());
// "attempt to subtract with overflow"
[[noreturn]] void panic_const_sub_overflow(const Location& loc = Location::caller());
// "attempt to multiply with overflow"
[[noreturn]] void panic_const_mul_overflow(const Location& loc = Location::caller());
// "attempt to divide with overflow"
[[noreturn]] void panic_const_div_overflow(const Location& loc = Location::caller());
// "attempt to calculate the remainder with overflow"
[[noreturn]] void panic_const_rem_overflow(const Location& loc = Location::caller());
// "attempt to negate with overflow"
[[noreturn]] void panic_const_neg_overflow(const Location& loc = Location::caller());
// "attempt to shift right with overflow"
[[noreturn]] void panic_const_shr_overflow(const Location& loc = Location::caller());
// "attempt to shift left with overflow"
[[noreturn]] void panic_const_shl_overflow(const Location& loc = Location::caller());
// "attempt to divide by zero"
[[noreturn]] void panic_const_div_by_zero(const Location& loc = Location::caller());
// "attempt to calculate the remainder with a divisor of zero"
[[noreturn]] void panic_const_rem_by_zero(const Location& loc = Location::caller());
// "coroutine resumed after completion"
[[noreturn]] void panic_const_coroutine_resumed(const Location& loc = Location::caller());
// "`async fn` resumed after completion"
[[noreturn]] void panic_const_async_fn_resumed(const Location& loc = Location::caller());
// "`async gen fn` resumed after completion"
[[noreturn]] void panic_const_async_gen_fn_resumed(const Location& loc = Location::caller());
// "`gen fn` should just keep returning `None` after completion"
[[noreturn]] void panic_const_gen_fn_none(const Location& loc = Location::caller());
// "coroutine resumed after panicking"
[[noreturn]] void panic_const_coroutine_resumed_panic(const Location& loc = Location::caller());
// "`async fn` resumed after panicking"
[[noreturn]] void panic_const_async_fn_resumed_panic(const Location& loc = Location::caller());
// "`async gen fn` resumed after panicking"
[[noreturn]] void panic_const_async_gen_fn_resumed_panic(const Location& loc = Location::caller());
// "`gen fn` should just keep returning `None` after panicking"
[[noreturn]] void panic_const_gen_fn_none_panic(const Location& loc = Location::caller());
// "coroutine resumed after async drop"
[[noreturn]] void panic_const_coroutine_resumed_drop(const Location& loc = Location::caller());
// "`async fn` resumed after async drop"
[[noreturn]] void panic_const_async_fn_resumed_drop(const Location& loc = Location::caller());
// "`async gen fn` resumed after async drop"
[[noreturn]] void panic_const_async_gen_fn_resumed_drop(const Location& loc = Location::caller());
// "`gen fn` resumed after async drop"
[[noreturn]] void panic_const_gen_fn_none_drop(const Location& loc = Location::caller());

}  // namespace vela::core::panicking::panic_const
