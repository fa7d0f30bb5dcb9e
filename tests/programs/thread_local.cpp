// Whole-process behaviour of thread-local values: destructor order at thread exit and the
// fatal errors of the destructor machinery. argv[1] picks the scenario; every line is written
// straight to descriptor 1 so the order is the order of the events.
#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vela/core/panic/location.h"
#include "vela/core/panicking/panic.h"
#include "vela/std/sys/thread_local/destructors.h"
#include "vela/std/thread/current.h"
#include "vela/std/thread/local.h"

namespace {

namespace current = vela::std::thread::current;
namespace dtors = vela::std::sys::thread_local_::destructors;

constexpr vela::Location DROP_SITE{"src/main.vl", 4, 9};

// Prints its name when dropped; `then` runs inside the destructor.
struct Noisy {
  const char* name;
  void (*then)() = nullptr;
  bool live = true;
  Noisy(const char* n, void (*t)() = nullptr) : name(n), then(t) {}
  Noisy(Noisy&& o) noexcept : name(o.name), then(o.then), live(o.live) { o.live = false; }
  Noisy& operator=(Noisy&& o) noexcept {
    name = o.name;
    then = o.then;
    live = o.live;
    o.live = false;
    return *this;
  }
  ~Noisy() {
    if (!live) return;
    dprintf(1, "drop %s (slot %s)\n", name,
            current::CURRENT == current::DESTROYED ? "destroyed" : "alive");
    if (then) then();
  }
};

struct PanicsOnDrop {
  bool live = true;
  PanicsOnDrop() = default;
  PanicsOnDrop(PanicsOnDrop&& o) noexcept : live(o.live) { o.live = false; }
  ~PanicsOnDrop() noexcept(false) {
    if (live) vela::core::panicking::panic("dropping", DROP_SITE);
  }
};

void touch_late();
VELA_THREAD_LOCAL(Noisy, EARLY, "early", touch_late);
VELA_THREAD_LOCAL(Noisy, LATE, "late (first touched in a destructor)");
VELA_THREAD_LOCAL(PanicsOnDrop, BAD);

void touch_late() {
  LATE.with([](Noisy&) {});
}

// The stand-in for a thread handle: the slot owns it, the exit routine releases it.
void release_handle(vela::usize raw) {
  dprintf(1, "release handle %lx (slot %s)\n", static_cast<unsigned long>(raw),
          current::CURRENT == current::DESTROYED ? "destroyed" : "alive");
}

void fallback_second(void*) {
  dprintf(1, "fallback entry registered by a destructor\n");
}
void fallback_first(void*) {
  dprintf(1, "fallback entry\n");
  dtors::list::register_(nullptr, fallback_second);
}

void* exit_order(void*) {
  if (!current::set_current_raw(0x1000, vela::std::thread::ThreadId::new_(), release_handle))
    dprintf(1, "set_current_raw failed\n");
  EARLY.with([](Noisy&) {});
  dtors::list::register_(nullptr, fallback_first);
  return nullptr;
}

void* panicking_dtor(void*) {
  BAD.with([](PanicsOnDrop&) {});
  return nullptr;
}

// While armed, the next allocation registers a destructor on the fallback list, as a global
// allocator that uses thread-locals with destructors would.
bool armed = false;
void noop(void*) {}

void* reentrant_fallback(void*) {
  armed = true;
  dtors::list::register_(nullptr, noop);  // the list's first growth allocates
  dprintf(1, "not reached\n");
  return nullptr;
}

void run_thread(void* (*body)(void*)) {
  pthread_t t;
  pthread_create(&t, nullptr, body, nullptr);
  pthread_join(t, nullptr);
}

}  // namespace

#if !defined(VELA_SANITIZED)
extern "C" void* __libc_malloc(size_t);
// Interposes the C allocator for the re-entrant registration scenario (the sanitizers bring
// their own allocator, so sanitized builds leave it alone and skip that scenario).
extern "C" void* malloc(size_t n) {
  if (armed) {
    armed = false;
    dtors::list::register_(nullptr, noop);
  }
  return __libc_malloc(n);
}
#endif

int main(int argc, char** argv) {
  const char* scenario = argc > 1 ? argv[1] : "";
  if (strcmp(scenario, "exit_order") == 0) {
    run_thread(exit_order);
    dprintf(1, "joined\n");
  } else if (strcmp(scenario, "panicking_dtor") == 0) {
    run_thread(panicking_dtor);
    dprintf(1, "not reached\n");
  } else if (strcmp(scenario, "reentrant_fallback") == 0) {
    run_thread(reentrant_fallback);
  } else {
    return 2;
  }
  return 0;
}
