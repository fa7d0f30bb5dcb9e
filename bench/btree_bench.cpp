// The ordered map beside ::std::map and absl::btree_map, with 10^5 and 10^6 random u64 keys:
// inserting them all into an empty map, looking each up, scanning ranges of 100 entries from
// random starts, and erasing them all.
//
// Jobs: "map_insert/<impl>/<n>", "map_lookup/<impl>/<n>", "map_range_scan/<impl>/<n>" and
// "map_erase/<impl>/<n>"; every iteration handles n keys (n / 100 scans).
#include <absl/container/btree_map.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "vela/alloc/collections/btree/map.h"

namespace {

// Builds the keys for a size once and hands out the same vector afterwards. The seed is n itself,
// so every map type and every job of that size works on the same sequence. The returned reference
// stays valid when other sizes are added, because std::map never moves its nodes.
const std::vector<uint64_t>& keys(size_t n) {
  static std::map<size_t, std::vector<uint64_t>> cache;
  auto& v = cache[n];
  if (v.empty()) {
    std::mt19937_64 rng(n);
    v.resize(n);
    for (auto& k : v) k = rng();
  }
  return v;
}

// Shuffled copies, so lookups and erasures do not follow the insertion order.
const std::vector<uint64_t>& shuffled(size_t n) {
  static std::map<size_t, std::vector<uint64_t>> cache;
  auto& v = cache[n];
  if (v.empty()) {
    v = keys(n);
    // A seed other than the one in keys(), so the shuffle is not driven by the very numbers it
    // reorders.
    std::mt19937_64 rng(n + 1);
    // Fisher-Yates from the back: slot i - 1 swaps with one of slots 0 to i - 1, itself included.
    // With i = 5, rng() % 5 picks slot 0 to 4.
    for (size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[rng() % i]);
  }
  return v;
}

// Has the same four operations as PeerMap, so the job templates take either. Each value equals its
// key, so it makes no difference which value a map keeps for a repeated key.
struct VelaMap {
  vela::BTreeMap<uint64_t, uint64_t> m;
  void insert(uint64_t k) { (void)m.insert(k, k); }
  bool find(uint64_t k) const { return m.get(k) != nullptr; }
  void erase(uint64_t k) { (void)m.remove(k); }
  uint64_t scan(uint64_t from, size_t count) const {
    uint64_t sum = 0;
    auto it = m.range(vela::Bound<uint64_t>::included(from), vela::Bound<uint64_t>::unbounded());
    // The next entry is fetched before count is tested, so a full scan of 100 makes 101 next()
    // calls, in step with the lower_bound and 100 increments in PeerMap.
    for (auto e = it.next(); e.is_some() && count > 0; e = it.next(), --count) sum += e->value;
    return sum;
  }
};

template <class Map>
struct PeerMap {
  Map m;
  void insert(uint64_t k) { m.insert({k, k}); }
  bool find(uint64_t k) const { return m.find(k) != m.end(); }
  void erase(uint64_t k) { m.erase(k); }
  uint64_t scan(uint64_t from, size_t count) const {
    uint64_t sum = 0;
    // Stops early at end() when fewer than count keys lie at or above the start.
    for (auto it = m.lower_bound(from); it != m.end() && count > 0; ++it, --count)
      sum += it->second;
    return sum;
  }
};
using StdMap = PeerMap<std::map<uint64_t, uint64_t>>;
using AbslMap = PeerMap<absl::btree_map<uint64_t, uint64_t>>;

template <class M>
void map_insert(benchmark::State& state) {
  const auto& k = keys(state.range(0));
  for (auto _ : state) {
    M m;
    for (uint64_t x : k) m.insert(x);
    benchmark::DoNotOptimize(&m);
    // Freeing the nodes is kept out of the time: they move into `drop` and die while the clock is
    // stopped, leaving only the moved-from m to destroy after it resumes.
    state.PauseTiming();
    { M drop = std::move(m); }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * k.size());
}

template <class M>
void map_lookup(benchmark::State& state) {
  M m;
  for (uint64_t x : keys(state.range(0))) m.insert(x);
  const auto& probe = shuffled(state.range(0));
  for (auto _ : state) {
    size_t found = 0;
    for (uint64_t x : probe) found += m.find(x);
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * probe.size());
}

template <class M>
void map_range_scan(benchmark::State& state) {
  M m;
  for (uint64_t x : keys(state.range(0))) m.insert(x);
  const auto& probe = shuffled(state.range(0));
  const size_t scans = probe.size() / 100;
  for (auto _ : state) {
    uint64_t sum = 0;
    for (size_t i = 0; i < scans; ++i) sum += m.scan(probe[i], 100);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * scans * 100);
}

template <class M>
void map_erase(benchmark::State& state) {
  const auto& k = keys(state.range(0));
  const auto& order = shuffled(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    // On the heap so that delete can run while the timer is paused; a local map would be destroyed
    // at the end of the body, after ResumeTiming.
    auto* m = new M;
    for (uint64_t x : k) m->insert(x);
    state.ResumeTiming();
    for (uint64_t x : order) m->erase(x);
    state.PauseTiming();
    delete m;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * k.size());
}

// One use registers six runs, three maps at two sizes. The library appends the Arg to the name, as
// in "map_insert/vela/100000", and the job reads it back as state.range(0).
#define MAP_JOB(job)                   \
  BENCHMARK(job<VelaMap>)              \
      ->Name(#job "/vela")             \
      ->Arg(100000)                    \
      ->Arg(1000000)                   \
      ->Unit(benchmark::kMillisecond); \
  BENCHMARK(job<StdMap>)               \
      ->Name(#job "/std_map")          \
      ->Arg(100000)                    \
      ->Arg(1000000)                   \
      ->Unit(benchmark::kMillisecond); \
  BENCHMARK(job<AbslMap>)              \
      ->Name(#job "/absl_btree_map")   \
      ->Arg(100000)                    \
      ->Arg(1000000)                   \
      ->Unit(benchmark::kMillisecond);

MAP_JOB(map_insert)
MAP_JOB(map_lookup)
MAP_JOB(map_range_scan)
MAP_JOB(map_erase)

}  // namespace

BENCHMARK_MAIN();
