// Uncontended lock and unlock: the futex mutex beside pthread_mutex and ::std::mutex.
// Each job is named "<job>/<implementation>".
#include <pthread.h>

#include <mutex>

#include <benchmark/benchmark.h>

#include "vela/std/sys/sync/mutex/futex.h"

namespace {

// The mutex is built outside the loop and used by this thread alone, so each lock finds it free.
void BM_FutexMutexLockUnlock(benchmark::State& state) {
  vela::std::sys::sync::mutex::futex::Mutex m;
  for (auto _ : state) {
    m.lock();
    // Stands in for a critical section: the compiler must assume memory is read and written here,
    // between the lock and the unlock.
    benchmark::ClobberMemory();
    m.unlock();
  }
}
BENCHMARK(BM_FutexMutexLockUnlock)->Name("mutex_lock_unlock/vela");

void BM_PthreadMutexLockUnlock(benchmark::State& state) {
  // The static initializer gives default attributes without a pthread_mutex_init call.
  pthread_mutex_t m = PTHREAD_MUTEX_INITIALIZER;
  for (auto _ : state) {
    pthread_mutex_lock(&m);
    benchmark::ClobberMemory();
    pthread_mutex_unlock(&m);
  }
}
BENCHMARK(BM_PthreadMutexLockUnlock)->Name("mutex_lock_unlock/pthread");

void BM_StdMutexLockUnlock(benchmark::State& state) {
  std::mutex m;
  for (auto _ : state) {
    m.lock();
    benchmark::ClobberMemory();
    m.unlock();
  }
}
BENCHMARK(BM_StdMutexLockUnlock)->Name("mutex_lock_unlock/std_mutex");

}  // namespace

BENCHMARK_MAIN();
