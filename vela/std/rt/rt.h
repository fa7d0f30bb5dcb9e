// The runtime entry: the whole life of a program between C `main` and the C library's exit.
//
//   int run() { ... return 0; }
//   int main(int argc, char** argv) { return vela::std::rt::lang_start(run, argc, argv); }
//
// The runtime's own state and shutdown steps, which the rest of the library uses, are in
// vela/std/rt/process_state.h.
#pragma once

#include <type_traits>

#include "vela/core/ops/function.h"
#include "vela/types.h"

namespace vela::std::rt {

using MainFn = core::ops::function::FnRef<i32()>;

// Initializes the process (standard descriptors, SIGPIPE, stack guard, arguments, main thread
// id), runs `main` under a panic catch (101 after a panic), runs cleanup and returns the exit
// code for C `main` to return. `sigpipe`: 0 default (ignore), 1 inherit, 2 ignore, 3 default
// action.
isize lang_start_internal(const MainFn& main, isize argc, const u8* const* argv, u8 sigpipe);

// What compiled start-up code does in C `main`: hands `main` (a callable returning i32) to the
// runtime entry and returns its code.
template <class F>
int lang_start(const F& main, int argc, char** argv, u8 sigpipe = 0) {
  const ::std::decay_t<F> entry = main;  // a function becomes a pointer, a closure is copied
  MainFn fn = MainFn::of(entry);
  return static_cast<int>(
      lang_start_internal(fn, argc, reinterpret_cast<const u8* const*>(argv), sigpipe));
}

// The SIGPIPE choices of the runtime entry.
inline constexpr u8 SIGPIPE_DEFAULT = 0;
inline constexpr u8 SIGPIPE_INHERIT = 1;
inline constexpr u8 SIGPIPE_SIG_IGN = 2;
inline constexpr u8 SIGPIPE_SIG_DFL = 3;

}  // namespace vela::std::rt
