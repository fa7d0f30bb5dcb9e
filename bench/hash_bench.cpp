// The random source, the default hasher and RandomState beside their peers: getrandom called
// directly, the plain reference of SipHash 1-3 compiled here with the same flags, and reading
// a C++ thread_local. Names are "<job>/<implementation>/<size>"; bench/ratios.py divides the
// library's time by the best peer's.
#include <sys/random.h>

#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "tests/hash/siphash_reference.h"
#include "vela/core/hash/sip.h"
#include "vela/std/hash/random.h"
#include "vela/std/random/default_random_source.h"

namespace {

using vela::u64;
using vela::u8;

// ---- Random bytes: the secure fill against one getrandom call. ----

void fill_bytes_vela(benchmark::State& state) {
  std::vector<u8> buf(state.range(0));
  vela::std::random::DefaultRandomSource source;
  for (auto _ : state) {
    source.fill_bytes(vela::MutSlice<u8>(buf.data(), buf.size()));
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
void fill_bytes_getrandom(benchmark::State& state) {
  std::vector<u8> buf(state.range(0));
  for (auto _ : state) {
    size_t done = 0;
    while (done < buf.size()) {
      ssize_t n = getrandom(buf.data() + done, buf.size() - done, 0);
      if (n > 0) done += static_cast<size_t>(n);
    }
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(fill_bytes_vela)->Name("fill_bytes/vela")->Arg(16)->Arg(4096);
BENCHMARK(fill_bytes_getrandom)->Name("fill_bytes/getrandom")->Arg(16)->Arg(4096);

// ---- SipHash 1-3 over a whole message. ----

struct Message {
  u64 k0, k1;
  std::vector<u8> bytes;
  explicit Message(size_t n) : bytes(n) {
    std::mt19937_64 rng(n);
    k0 = rng();
    k1 = rng();
    for (u8& b : bytes) b = static_cast<u8>(rng());
  }
};

void siphash_vela(benchmark::State& state) {
  Message m(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(m.bytes.data());
    vela::core::hash::SipHasher13 h = vela::core::hash::SipHasher13::new_with_keys(m.k0, m.k1);
    h.write(vela::Slice<u8>(m.bytes.data(), m.bytes.size()));
    benchmark::DoNotOptimize(h.finish());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
void siphash_reference(benchmark::State& state) {
  Message m(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(m.bytes.data());
    benchmark::DoNotOptimize(
        vela::test::SipHashReference<1, 3>::hash(m.k0, m.k1, m.bytes.data(), m.bytes.size()));
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(siphash_vela)->Name("siphash13/vela")->Arg(8)->Arg(64)->Arg(4096);
BENCHMARK(siphash_reference)->Name("siphash13/reference")->Arg(8)->Arg(64)->Arg(4096);

// ---- A RandomState after the first in the thread, against reading a thread-local pair. ----

void random_state_vela(benchmark::State& state) {
  (void)vela::std::hash::RandomState::new_();  // the thread's keys are drawn here
  for (auto _ : state) {
    vela::std::hash::RandomState s = vela::std::hash::RandomState::new_();
    benchmark::DoNotOptimize(s);
  }
}
struct Pair {
  u64 k0, k1;
};
thread_local Pair PEER_KEYS = {1, 2};
void random_state_thread_local(benchmark::State& state) {
  for (auto _ : state) {
    // Through an address the compiler cannot see, so the pair is read in every iteration
    // rather than once before the loop.
    Pair* keys = &PEER_KEYS;
    benchmark::DoNotOptimize(keys);
    Pair p = *keys;
    benchmark::DoNotOptimize(p);
  }
}
// The same read with the count that RandomState keeps: each call stores what the next one
// loads, which is what separates the two above.
struct CountedPair {
  u64 k0, k1, made;
};
thread_local CountedPair PEER_COUNTED_KEYS = {1, 2, 0};
void random_state_thread_local_counted(benchmark::State& state) {
  for (auto _ : state) {
    CountedPair* keys = &PEER_COUNTED_KEYS;
    benchmark::DoNotOptimize(keys);
    Pair p = {keys->k0 + keys->made, keys->k1};
    ++keys->made;
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(random_state_vela)->Name("random_state_new/vela");
BENCHMARK(random_state_thread_local)->Name("random_state_new/thread_local");
BENCHMARK(random_state_thread_local_counted)->Name("random_state_new/thread_local_counted");

}  // namespace

BENCHMARK_MAIN();
