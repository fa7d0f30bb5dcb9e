// The hash map against ::std::unordered_map under long random sequences of operations, with
// hashers that collide on purpose (tests/hash/map_model.h). VELA_HASH_MODEL_OPS sets the
// number of operations per configuration (60000 by default, which keeps the suite fast; the
// long runs use millions).
#include <cstdlib>
#include <random>

#include <gtest/gtest.h>

#include "tests/hash/map_model.h"
#include "tests/hash/test_hashers.h"
#include "vela/std/hash/random.h"

namespace {

using vela::String;
using vela::u64;
using vela::test::HashKind;
using vela::test::MapModel;
using vela::test::TestBuild;

u64 ops_per_run() {
  const char* s = getenv("VELA_HASH_MODEL_OPS");
  return s ? strtoull(s, nullptr, 10) : 60000;
}

template <class K, class V, class S>
void run(u64 key_range, u64 seed) {
  MapModel<K, V, S> m(key_range);
  std::mt19937_64 rng(seed);
  const u64 ops = ops_per_run();
  for (u64 i = 0; i < ops; ++i) {
    const u64 r = rng();
    ASSERT_TRUE(m.step(static_cast<vela::u32>(r >> 32), rng())) << m.failure();
  }
  ASSERT_TRUE(m.check_all()) << m.failure();
}

TEST(HashMapModel, FiveHashValuesForAllKeys) {
  run<u64, String, TestBuild<HashKind::Few>>(40, 1);
}
TEST(HashMapModel, SixteenKeysPerGroupStart) {
  run<u64, String, TestBuild<HashKind::Clustered>>(600, 2);
  run<u64, u64, TestBuild<HashKind::Clustered>>(3000, 3);
}
TEST(HashMapModel, WellMixedHashes) {
  run<u64, u64, TestBuild<HashKind::Mixed>>(5000, 4);
  run<String, u64, TestBuild<HashKind::Mixed>>(2000, 5);
}
TEST(HashMapModel, TheDefaultRandomState) {
  run<u64, String, vela::std::hash::RandomState>(20000, 6);
}

}  // namespace
