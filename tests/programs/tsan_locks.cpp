// What the thread sanitizer says about programs that use the library's locks: a real race is
// reported, data guarded by a lock is not, and a lock-order inversion is found. Meaningful only
// in a build with the thread sanitizer; argv[1] picks the scenario.
#include <pthread.h>
#include <string.h>

#include "vela/std/sync/mutex.h"
#include "vela/std/sync/reentrant_lock.h"
#include "vela/std/sync/rwlock.h"

namespace {

namespace sync = vela::std::sync;

long shared = 0;
sync::Mutex<long> guarded(0);
sync::RwLock<long> table(0);
sync::Mutex<int> first(0), second(0);
sync::ReentrantLock<vela::Unit> reentrant;
long reentrant_value = 0;

void* unguarded_writer(void*) {
  for (int i = 0; i < 100; ++i) ++shared;
  return nullptr;
}

void* guarded_user(void*) {
  for (int i = 0; i < 100; ++i) {
    ++*guarded.lock().unwrap();
    ++*table.write().unwrap();
    (void)*table.read().unwrap();
    auto a = reentrant.lock();
    auto b = reentrant.lock();
    ++reentrant_value;
  }
  return nullptr;
}

void two_threads(void* (*body)(void*)) {
  pthread_t a, b;
  pthread_create(&a, nullptr, body, nullptr);
  pthread_create(&b, nullptr, body, nullptr);
  pthread_join(a, nullptr);
  pthread_join(b, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  const char* scenario = argc > 1 ? argv[1] : "";
  if (strcmp(scenario, "race") == 0) {
    two_threads(unguarded_writer);
  } else if (strcmp(scenario, "guarded") == 0) {
    two_threads(guarded_user);
  } else if (strcmp(scenario, "inversion") == 0) {
    {
      auto a = first.lock().unwrap();
      auto b = second.lock().unwrap();
    }
    {
      auto b = second.lock().unwrap();
      auto a = first.lock().unwrap();
    }
  } else {
    return 2;
  }
  return 0;
}
