// Threads and channels beside their peers: spawning and joining against pthread and
// std::thread, the current-thread handle against C++ thread_local reads, channel throughput
// against a std::mutex + std::condition_variable queue, and the CPU count against sysconf.
// Names are "<job>/<implementation>"; bench/ratios.py divides the library's time by the best
// peer's.
#include <pthread.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "vela/std/sync/mpsc/mpsc.h"
#include "vela/std/sys/pal/unix/stack_overflow.h"
#include "vela/std/thread/builder.h"
#include "vela/std/thread/current.h"
#include "vela/std/thread/functions.h"

namespace {

namespace thread = vela::std::thread;
namespace mpsc = vela::std::sync::mpsc;

// ---- Spawn and join an empty thread. ----

void spawn_vela(benchmark::State& state) {
  for (auto _ : state) thread::spawn([] {}).join().unwrap();
}
void* empty_start(void*) {
  return nullptr;
}
void spawn_pthread(benchmark::State& state) {
  for (auto _ : state) {
    pthread_t t;
    pthread_create(&t, nullptr, empty_start, nullptr);
    pthread_join(t, nullptr);
  }
}
void spawn_std_thread(benchmark::State& state) {
  for (auto _ : state) std::thread([] {}).join();
}
BENCHMARK(spawn_vela)->Name("spawn/vela")->UseRealTime();
BENCHMARK(spawn_pthread)->Name("spawn/pthread")->UseRealTime();
BENCHMARK(spawn_std_thread)->Name("spawn/std_thread")->UseRealTime();

// ---- The current thread's handle, after the first call. ----

void current_vela(benchmark::State& state) {
  (void)thread::current::current();
  for (auto _ : state) {
    thread::Thread t = thread::current::current();
    benchmark::DoNotOptimize(t.as_raw());
  }
}
// The same work in C++: an owning reference to a per-thread shared handle.
struct Handle {
  long id = 1;
};
thread_local std::shared_ptr<Handle> TL_HANDLE = std::make_shared<Handle>();
void current_thread_local_shared_ptr(benchmark::State& state) {
  for (auto _ : state) {
    std::shared_ptr<Handle> h = TL_HANDLE;
    benchmark::DoNotOptimize(h.get());
  }
}
// A bare read of a thread-local word.
thread_local long TL_WORD = 1;
void current_thread_local(benchmark::State& state) {
  for (auto _ : state) {
    long* p = &TL_WORD;
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(*p);
  }
}
BENCHMARK(current_vela)->Name("current/vela");
BENCHMARK(current_thread_local_shared_ptr)->Name("current/thread_local_shared_ptr");
BENCHMARK(current_thread_local)->Name("current/thread_local");

// The current thread's id, the read that needs no handle.
void current_id_vela(benchmark::State& state) {
  (void)thread::current::id::get_or_init();
  for (auto _ : state) benchmark::DoNotOptimize(thread::current::id::get_or_init());
}
BENCHMARK(current_id_vela)->Name("current_id/vela");
BENCHMARK(current_thread_local)->Name("current_id/thread_local");

// ---- Channel throughput: producers send MESSAGES values in all to one consumer. ----

constexpr long MESSAGES = 200000;

// The peer: a deque under a std::mutex, with a condition variable for the waiting consumer.
template <class T>
class MutexQueue {
 public:
  void push(T v) {
    {
      std::lock_guard<std::mutex> g(m_);
      q_.push_back(v);
    }
    cv_.notify_one();
  }
  T pop() {
    std::unique_lock<std::mutex> l(m_);
    cv_.wait(l, [&] { return !q_.empty(); });
    T v = q_.front();
    q_.pop_front();
    return v;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<T> q_;
};

void channel_mutex_queue(benchmark::State& state) {
  const int producers = static_cast<int>(state.range(0));
  for (auto _ : state) {
    MutexQueue<long> q;
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p)
      threads.emplace_back([&q, producers] {
        for (long i = 0; i < MESSAGES / producers; ++i) q.push(i);
      });
    long sum = 0;
    for (long i = 0; i < MESSAGES / producers * producers; ++i) sum += q.pop();
    for (auto& t : threads) t.join();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * MESSAGES);
}

template <bool Bounded>
void channel_vela_impl(benchmark::State& state) {
  const int producers = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::vector<thread::JoinHandle<vela::Unit>> threads;
    long sum = 0;
    if constexpr (Bounded) {
      auto [tx, rx] = mpsc::sync_channel<long>(1024);
      for (int p = 0; p < producers; ++p)
        threads.push_back(thread::spawn([tx = tx.clone(), producers]() mutable {
          for (long i = 0; i < MESSAGES / producers; ++i) (void)tx.send(i);
        }));
      for (long i = 0; i < MESSAGES / producers * producers; ++i) sum += rx.recv().unwrap();
    } else {
      auto [tx, rx] = mpsc::channel<long>();
      for (int p = 0; p < producers; ++p)
        threads.push_back(thread::spawn([tx = tx.clone(), producers]() mutable {
          for (long i = 0; i < MESSAGES / producers; ++i) (void)tx.send(i);
        }));
      for (long i = 0; i < MESSAGES / producers * producers; ++i) sum += rx.recv().unwrap();
    }
    for (auto& t : threads) std::move(t).join().unwrap();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * MESSAGES);
}
void channel_vela(benchmark::State& state) {
  channel_vela_impl<false>(state);
}
void channel_vela_bounded(benchmark::State& state) {
  channel_vela_impl<true>(state);
}
BENCHMARK(channel_vela)->Name("channel_1p1c/vela")->Arg(1)->UseRealTime();
BENCHMARK(channel_vela_bounded)->Name("channel_1p1c/vela_bounded")->Arg(1)->UseRealTime();
BENCHMARK(channel_mutex_queue)->Name("channel_1p1c/mutex_queue")->Arg(1)->UseRealTime();
BENCHMARK(channel_vela)->Name("channel_4p1c/vela")->Arg(4)->UseRealTime();
BENCHMARK(channel_vela_bounded)->Name("channel_4p1c/vela_bounded")->Arg(4)->UseRealTime();
BENCHMARK(channel_mutex_queue)->Name("channel_4p1c/mutex_queue")->Arg(4)->UseRealTime();

// ---- The CPU count (reported only: the library also reads the cgroup files). ----

void available_parallelism_vela(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(thread::available_parallelism().unwrap().get());
}
void available_parallelism_sysconf(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(sysconf(_SC_NPROCESSORS_ONLN));
}
BENCHMARK(available_parallelism_vela)->Name("available_parallelism/vela");
BENCHMARK(available_parallelism_sysconf)->Name("available_parallelism/sysconf");

// ---- Spawn and join with the stack-overflow guard on, as in a program started through the
// runtime entry: each thread then also maps an alternate signal stack and records its guard
// page. Registered last, because installing the guard stays in effect for the process. ----

void spawn_guarded_vela(benchmark::State& state) {
  static const bool installed = (vela::std::sys::pal::unix::stack_overflow::init(), true);
  benchmark::DoNotOptimize(installed);
  for (auto _ : state) thread::spawn([] {}).join().unwrap();
}
BENCHMARK(spawn_guarded_vela)->Name("spawn_guarded/vela")->UseRealTime();
BENCHMARK(spawn_pthread)->Name("spawn_guarded/pthread")->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
