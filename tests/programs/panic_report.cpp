// Whole-process behaviour of panics: the report on descriptor 2, aborts and exit statuses.
// argv[1] picks the scenario. Panic sites use fixed locations, as compiled code emits them.
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

#include "vela/alloc/boxed/any_box.h"
#include "vela/core/fmt/arguments.h"
#include "vela/core/fmt/impls.h"
#include "vela/core/num/fmt_int.h"
#include "vela/core/panicking/assert.h"
#include "vela/core/panicking/panic.h"
#include "vela/std/panic/backtrace_style.h"
#include "vela/std/panic/catch_unwind.h"
#include "vela/std/panic/resume_unwind.h"
#include "vela/std/panicking/begin_unwind.h"
#include "vela/std/panicking/hook.h"
#include "vela/std/rt/rt.h"

namespace {

using vela::Location;
using vela::Str;
namespace panicking = vela::core::panicking;

// Each place that panics has its own location, so the location in a report tells which panic
// produced it: the initial one, a follow-up or destructor one, or one raised inside the hook.
constexpr Location FIRST{"src/main.vl", 3, 5};
constexpr Location SECOND{"src/main.vl", 7, 9};
constexpr Location IN_HOOK{"src/hook.vl", 11, 13};

// Set in main before the runtime entry, because entry is passed as a function that takes no
// arguments.
const char* scenario = "";

// dprintf writes straight to the descriptor, so the line is not lost in a stdio buffer if the
// process aborts afterwards.
void print_tid() {
  dprintf(1, "tid=%ld\n", static_cast<long>(syscall(SYS_gettid)));
}

// Writes "dropped" to descriptor 1 when the one live instance is destroyed.
struct Noisy {
  bool live = true;
  Noisy() = default;
  // Clears the source's flag, so temporaries left behind by moving the value into a box print
  // nothing when destroyed.
  Noisy(Noisy&& o) noexcept : live(o.live) { o.live = false; }
  ~Noisy() {
    if (live) dprintf(1, "dropped\n");
  }
};

// A payload whose destructor panics.
struct PanicsOnDrop {
  // Destructors are noexcept by default; without noexcept(false) an exception leaving this one
  // would end in std::terminate right here.
  ~PanicsOnDrop() noexcept(false) { panicking::panic("drop", SECOND); }
};

void* panic_without_catch(void*) {
  print_tid();
  panicking::panic("boom", FIRST);
}

// Panics when destroyed: on the stack of an unwinding panic it panics during cleanup.
struct PanicsInDestructor {
  ~PanicsInDestructor() noexcept(false) { panicking::panic("drop", SECOND); }
};

// An exception that tries to leave this function calls std::terminate, so no caller further up
// gets to catch it.
void noexcept_boundary() noexcept {
  panicking::panic("boom", FIRST);
}

int entry() {
  // The report names the thread by its id; every scenario but "no-catch" panics on this one.
  if (strcmp(scenario, "no-catch") != 0) print_tid();
  // The first panic is caught, so the second starts on a thread that has already panicked once and
  // finished unwinding.
  if (strcmp(scenario, "twice") == 0) {
    (void)vela::std::panic::catch_unwind([] { panicking::panic("boom", FIRST); });
    panicking::panic("second", SECOND);
  }
  if (strcmp(scenario, "style-cached") == 0) {
    // The first panic decides the style; the environment changes too late.
    (void)vela::std::panic::catch_unwind([] { panicking::panic("boom", FIRST); });
    setenv("VELA_BACKTRACE", "0", 1);
    panicking::panic("second", SECOND);
  }
  if (strcmp(scenario, "style-set") == 0) {
    vela::std::panic::set_backtrace_style(vela::std::panic::BacktraceStyle::Full);
    panicking::panic("boom", FIRST);
  }
  // The payload is an int rather than text, so it carries no message string.
  if (strcmp(scenario, "any-payload") == 0) vela::std::panicking::begin_panic(42, FIRST);
  if (strcmp(scenario, "hook-panics") == 0) {
    vela::std::panicking::set_hook(vela::std::panicking::Hook::make(
        [](const vela::std::panic::PanicHookInfo&) { panicking::panic("in hook", IN_HOOK); }));
    panicking::panic("boom", FIRST);
  }
  if (strcmp(scenario, "always-abort") == 0) {
    vela::std::panic::always_abort();
    panicking::panic("boom", FIRST);
  }
  if (strcmp(scenario, "nounwind") == 0) panicking::panic_nounwind("boom", FIRST);
  if (strcmp(scenario, "no-catch") == 0) {
    pthread_t t;
    pthread_create(&t, nullptr, panic_without_catch, nullptr);
    // The return below is reached only if the uncaught panic on the other thread leaves the
    // process running.
    pthread_join(t, nullptr);
    return 0;
  }
  if (strcmp(scenario, "long") == 0) {
    // The text is 703 bytes, 709 with the "long: " prefix; the END marker shows whether the tail
    // of a long message gets through.
    std::string text(700, 'x');
    text += "END";
    Str message(text.data(), text.size());
    static constexpr Str pieces[] = {"long: "};
    // The argument reaches the message through an untyped pointer, so message must stay alive
    // until the formatting is done, and the callback must cast back to exactly Str.
    vela::core::fmt::Argument args[] = {
        vela::core::fmt::Argument(&message, [](const void* p, vela::core::fmt::Formatter& f) {
          return f.write_str(*static_cast<const Str*>(p));
        })};
    panicking::panic_fmt(vela::core::fmt::Arguments::new_v1(pieces, args), FIRST);
  }
  if (strcmp(scenario, "assert-eq") == 0)
    panicking::assert_failed(panicking::AssertKind::Eq, 1, 2, nullptr, FIRST);
  if (strcmp(scenario, "exit-101") == 0)
    vela::std::panic::resume_unwind(vela::AnyBox::make<Noisy>());
  if (strcmp(scenario, "payload-drop-panics") == 0)
    vela::std::panic::resume_unwind(vela::AnyBox::make<PanicsOnDrop>());
  if (strcmp(scenario, "resume") == 0) {
    auto first = vela::std::panic::catch_unwind([] { panicking::panic("boom", FIRST); });
    // Taken before the payload is moved out; an equal address after the second catch shows that
    // the same allocation travelled through, not a copy.
    const void* address = first.error().data();
    auto again = vela::std::panic::catch_unwind(
        [&] { vela::std::panic::resume_unwind(static_cast<vela::AnyBox&&>(first.error())); });
    dprintf(1, "same=%d\n", again.is_err() && again.error().data() == address);
    return 0;
  }
  // A plain C++ exception that was not raised through the panic functions.
  if (strcmp(scenario, "foreign") == 0) throw 42;
  if (strcmp(scenario, "swallow") == 0) {
    try {
      panicking::panic("boom", FIRST);
    } catch (...) {
    }
    return 0;
  }
  if (strcmp(scenario, "noexcept") == 0) noexcept_boundary();
  if (strcmp(scenario, "destructor-in-cleanup") == 0) {
    // Lives on the stack while "boom" unwinds, so its destructor raises a second panic during
    // cleanup.
    PanicsInDestructor guard;
    panicking::panic("boom", FIRST);
  }
  // Reached for an unknown scenario name, or if a scenario that should not return does so.
  return 99;
}

}  // namespace

int main(int argc, char** argv) {
  scenario = argc > 1 ? argv[1] : "";
  return vela::std::rt::lang_start(entry, argc, argv);
}
