#include "vela/unwind/terminate.h"

#include <cxxabi.h>

#include <exception>

#include "vela/core/panicking/entry_points.h"
#include "vela/core/panicking/panic.h"
#include "vela/core/sync/atomic.h"
#include "vela/unwind/exception.h"

namespace vela::unwind {
namespace {

// When the C++ runtime enters an exception into the thread's caught list before terminating
// (as frames compiled by clang do), a foreign exception is entered as the address its C++
// header would have, so the unwinding header sits at this offset from the entry.
constexpr usize UNWIND_HEADER_OFFSET = 80;

Atomic<::std::terminate_handler> PREVIOUS{nullptr};

// The handler is installed once: the first thread to start a panic moves the word from
// NOT_INSTALLED to INSTALLING and installs; threads that arrive meanwhile wait until it is
// INSTALLED, so none goes on to unwind before the handler is in place.
constexpr u8 NOT_INSTALLED = 0;
constexpr u8 INSTALLING = 1;
constexpr u8 INSTALLED = 2;
Atomic<u8> STATE{NOT_INSTALLED};

bool terminating_with_vela_panic() {
  void* globals = abi::__cxa_get_globals();
  const char* caught = globals != nullptr ? *static_cast<char* const*>(globals) : nullptr;
  if (caught != nullptr) return is_own_exception(caught + UNWIND_HEADER_OFFSET);
  // Frames compiled by g++ call terminate for a foreign exception without entering it
  // anywhere: then it is ours when this thread has a panic travelling through the unwinder.
  return exceptions_in_flight() != 0;
}

[[noreturn]] void vela_terminate() {
  if (terminating_with_vela_panic()) {
    // A panic raised while an earlier one of this thread is still being unwound came from a
    // destructor that a landing pad ran: C++ terminates when a cleanup throws.
    if (exceptions_in_flight() > 1) core::panicking::panic_in_cleanup(terminate_location());
    core::panicking::panic_cannot_unwind(terminate_location());
  }
  ::std::terminate_handler previous = PREVIOUS.load(Ordering::Acquire);
  if (previous != nullptr) previous();
  __velac::__vela_abort();
}

}  // namespace

const core::panic::location::Location& terminate_location() {
  static constexpr core::panic::location::Location here = core::panic::location::Location::caller();
  return here;
}

void install_terminate_handler() {
  if (STATE.load(Ordering::Acquire) == INSTALLED) return;
  u8 expected = NOT_INSTALLED;
  if (STATE.compare_exchange_strong(expected, INSTALLING, Ordering::Acquire)) {
    PREVIOUS.store(::std::set_terminate(&vela_terminate), Ordering::Release);
    STATE.store(INSTALLED, Ordering::Release);
    return;
  }
  while (STATE.load(Ordering::Acquire) != INSTALLED) __builtin_ia32_pause();
}

}  // namespace vela::unwind
