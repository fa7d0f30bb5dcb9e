#include "vela/std/sys/thread_local/guard.h"

#include <pthread.h>

#include "vela/std/rt/rtabort.h"
#include "vela/std/rt/thread_cleanup.h"
#include "vela/std/sys/thread_local/destructors.h"

namespace vela::std::sys::thread_local_::guard {

Atomic<usize> DTORS{KEY_SENTVAL};

namespace {

extern "C" void run_thunk(void* unused) {
  run(unused);
}

pthread_key_t create_key() {
  pthread_key_t key;
  if (pthread_key_create(&key, run_thunk) != 0) rt::rtabort("out of TLS keys");
  return key;
}

// Creates the key, avoiding key 0 (the "not created" value), and publishes it; a thread that
// loses the race deletes its own key and uses the winner's.
usize lazy_init() {
  pthread_key_t key = create_key();
  if (key == 0) {
    pthread_key_t second = create_key();
    pthread_key_delete(key);
    key = second;
    if (key == 0) rt::rtabort("assertion failed: key as usize != KEY_SENTVAL");
  }
  usize expected = KEY_SENTVAL;
  if (DTORS.compare_exchange_strong(expected, static_cast<usize>(key), Ordering::Release,
                                    Ordering::Acquire))
    return key;
  pthread_key_delete(key);
  return expected;
}

}  // namespace

void enable() {
  usize key = DTORS.load(Ordering::Acquire);
  if (key == KEY_SENTVAL) key = lazy_init();
  // Any non-null value makes the C library call the destructor for this thread.
  pthread_setspecific(static_cast<pthread_key_t>(key), reinterpret_cast<void*>(1));
}

void run(void*) {
  destructors::linux_like::c_library_done();
  destructors::list::run();
  rt::thread_cleanup();
}

}  // namespace vela::std::sys::thread_local_::guard
