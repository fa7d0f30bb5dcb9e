// HashMap beside absl::flat_hash_map and std::unordered_map: inserting a million u64 keys,
// finding them, failing to find others, erasing them, and finding String keys.
//
// Two sets of jobs, reported apart: "_sip" jobs give every map the same hash function
// (SipHash 1-3 under the same fixed keys, feeding a u64 as its eight bytes and a text as its
// bytes and 0xFF), so they compare the tables alone; "_default" jobs give each map its own
// default (RandomState for the library, absl::Hash, std::hash). Names are
// "<job>/<implementation>"; bench/ratios.py divides the library's time by the best peer's.
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>

#if defined(VELA_BENCH_HAVE_ABSL)
#include <absl/container/flat_hash_map.h>
#endif

#include "vela/alloc/string/string.h"
#include "vela/core/hash/sip.h"
#include "vela/std/collections/hash_map.h"

namespace {

using vela::u64;

constexpr size_t N = 1'000'000;
constexpr size_t N_STRINGS = 100'000;
constexpr u64 K0 = 0x0123456789abcdefULL, K1 = 0xfedcba9876543210ULL;

// ---- The same SipHash 1-3 for every map. ----

vela::core::hash::SipHasher13 sip() {
  return vela::core::hash::SipHasher13::new_with_keys(K0, K1);
}
struct SipBuild {
  vela::core::hash::SipHasher13 build_hasher() const { return sip(); }
};
struct SipU64 {
  size_t operator()(u64 x) const {
    auto h = sip();
    h.write_u64(x);
    return h.finish();
  }
};
struct SipString {
  size_t operator()(const std::string& s) const {
    auto h = sip();
    h.write_str(vela::Str(s.data(), s.size()));
    return h.finish();
  }
};

// ---- Inputs: distinct keys in insertion order, the same keys in another order, misses. ----

struct U64Keys {
  std::vector<u64> insert, hit, miss;
  U64Keys() {
    std::mt19937_64 rng(2024);
    insert.resize(N);
    miss.resize(N);
    // Even keys are in the map, odd keys never are.
    for (size_t i = 0; i < N; ++i) {
      insert[i] = rng() & ~u64{1};
      miss[i] = rng() | 1;
    }
    std::sort(insert.begin(), insert.end());
    insert.erase(std::unique(insert.begin(), insert.end()), insert.end());
    std::shuffle(insert.begin(), insert.end(), rng);
    hit = insert;
    std::shuffle(hit.begin(), hit.end(), rng);
  }
};
const U64Keys& u64_keys() {
  static const U64Keys keys;
  return keys;
}

struct StringKeys {
  std::vector<std::string> insert, hit;
  StringKeys() {
    std::mt19937_64 rng(7);
    for (size_t i = 0; i < N_STRINGS; ++i)
      insert.push_back("user:" + std::to_string(rng() % 100000000000ULL) + ":" + std::to_string(i));
    hit = insert;  // copies: no lookup finds its key by the same pointer
    std::shuffle(hit.begin(), hit.end(), rng);
  }
};
const StringKeys& string_keys() {
  static const StringKeys keys;
  return keys;
}

// ---- One adapter per map, so every job is written once. ----

template <class S>
struct Vela {
  using Map = vela::HashMap<u64, u64, S>;
  using StringMap = vela::HashMap<vela::String, u64, S>;
  static Map make() { return Map::with_hasher(S()); }
  static StringMap make_strings() { return StringMap::with_hasher(S()); }
  static void insert(Map& m, u64 k) { m.insert(k, k); }
  static bool find(const Map& m, u64 k) { return m.get(k) != nullptr; }
  static void erase(Map& m, u64 k) { (void)m.remove(k); }
  static void insert(StringMap& m, const std::string& k) {
    m.insert(vela::String::from(vela::Str(k.data(), k.size())), 1);
  }
  static bool find(const StringMap& m, const std::string& k) {
    return m.get(vela::Str(k.data(), k.size())) != nullptr;
  }
};

template <template <class...> class M, class H, class HS>
struct Peer {
  using Map = M<u64, u64, H>;
  using StringMap = M<std::string, u64, HS>;
  static Map make() { return Map(); }
  static StringMap make_strings() { return StringMap(); }
  static void insert(Map& m, u64 k) { m.emplace(k, k); }
  static bool find(const Map& m, u64 k) { return m.find(k) != m.end(); }
  static void erase(Map& m, u64 k) { m.erase(k); }
  static void insert(StringMap& m, const std::string& k) { m.emplace(k, 1); }
  static bool find(const StringMap& m, const std::string& k) { return m.find(k) != m.end(); }
};

template <class A>
void insert_job(benchmark::State& state) {
  const auto& keys = u64_keys();
  for (auto _ : state) {
    auto m = std::make_unique<typename A::Map>(A::make());
    for (u64 k : keys.insert) A::insert(*m, k);
    benchmark::DoNotOptimize(m.get());
    state.PauseTiming();
    m.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * keys.insert.size());
}

template <class A>
typename A::Map filled() {
  typename A::Map m = A::make();
  for (u64 k : u64_keys().insert) A::insert(m, k);
  return m;
}

template <class A, bool Hit>
void find_job(benchmark::State& state) {
  const auto& keys = u64_keys();
  const typename A::Map m = filled<A>();
  const std::vector<u64>& probe = Hit ? keys.hit : keys.miss;
  for (auto _ : state) {
    size_t found = 0;
    for (u64 k : probe) found += A::find(m, k);
    if (found != (Hit ? keys.insert.size() : 0)) state.SkipWithError("wrong count");
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * probe.size());
}

template <class A>
void erase_job(benchmark::State& state) {
  const auto& keys = u64_keys();
  for (auto _ : state) {
    state.PauseTiming();
    auto m = std::make_unique<typename A::Map>(filled<A>());
    state.ResumeTiming();
    for (u64 k : keys.hit) A::erase(*m, k);
    benchmark::DoNotOptimize(m.get());
    state.PauseTiming();
    m.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * keys.hit.size());
}

template <class A>
void string_find_job(benchmark::State& state) {
  const auto& keys = string_keys();
  typename A::StringMap m = A::make_strings();
  for (const std::string& k : keys.insert) A::insert(m, k);
  for (auto _ : state) {
    size_t found = 0;
    for (const std::string& k : keys.hit) found += A::find(m, k);
    if (found != keys.hit.size()) state.SkipWithError("wrong count");
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * keys.hit.size());
}

enum class Job { Insert, Hit, Miss, Erase, StringHit };

template <class A>
void register_job(Job job, const char* hash, const char* impl) {
  static const char* const NAMES[] = {"map_u64_insert", "map_u64_hit", "map_u64_miss",
                                      "map_u64_erase", "map_string_hit"};
  static void (*const FNS[])(benchmark::State&) = {
      insert_job<A>, find_job<A, true>, find_job<A, false>, erase_job<A>, string_find_job<A>};
  const int j = static_cast<int>(job);
  const std::string name = std::string(NAMES[j]) + "_" + hash + "/" + impl;
  benchmark::RegisterBenchmark(name.c_str(), FNS[j])->Unit(benchmark::kMillisecond);
}

// Every job starts on the same heap: the first large block freed raises the C allocator's
// threshold for serving blocks from fresh mappings, and touching 48 MiB of heap once leaves
// pages that later tables reuse. Without this, a job that runs after one which grew the heap
// (the node-based map does) would be measured on warmer memory than the first.
void warm_heap() {
  free(malloc(64 << 20));
  void* blocks[6];
  for (void*& b : blocks) {
    b = malloc(8 << 20);
    memset(b, 1, 8 << 20);
  }
  for (void* b : blocks) free(b);
}

template <class K, class V, class H>
using StdMap = std::unordered_map<K, V, H>;
#if defined(VELA_BENCH_HAVE_ABSL)
template <class K, class V, class H>
using AbslMap = absl::flat_hash_map<K, V, H>;
#endif

}  // namespace

int main(int argc, char** argv) {
  warm_heap();
  // Job by job, the node-based map last, so that no job runs on a heap it grew.
  for (Job job : {Job::Insert, Job::Hit, Job::Miss, Job::Erase, Job::StringHit}) {
    register_job<Vela<SipBuild>>(job, "sip", "vela");
#if defined(VELA_BENCH_HAVE_ABSL)
    register_job<Peer<AbslMap, SipU64, SipString>>(job, "sip", "absl");
#endif
    register_job<Peer<StdMap, SipU64, SipString>>(job, "sip", "std");
    register_job<Vela<vela::std::hash::RandomState>>(job, "default", "vela");
#if defined(VELA_BENCH_HAVE_ABSL)
    register_job<Peer<AbslMap, absl::Hash<u64>, absl::Hash<std::string>>>(job, "default", "absl");
#endif
    register_job<Peer<StdMap, std::hash<u64>, std::hash<std::string>>>(job, "default", "std");
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
