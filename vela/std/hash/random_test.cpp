// RandomState, the per-thread keys and the random bytes, for real (the scheduled failures of
// the random source are in vela/std/sys/random/linux_process_test.cpp).
#include "vela/std/hash/random.h"

#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "tests/hash/siphash_reference.h"
#include "vela/format.h"
#include "vela/std/random/default_random_source.h"

namespace {

using vela::u64;
using vela::u8;
using vela::std::hash::RandomState;
using vela::std::hash::random::Keys;
using vela::std::hash::random::KEYS;
using Sip13 = vela::test::SipHashReference<1, 3>;

Keys thread_keys() {
  return KEYS.with([](Keys& k) { return k; });
}

TEST(RandomState, DebugNeverShowsTheKeys) {
  RandomState s;
  vela::String text = vela::format("{:?}", s);
  EXPECT_EQ(std::string(text.data(), text.len()), "RandomState { .. }");
  text = vela::format("{:#?}", s);
  EXPECT_EQ(std::string(text.data(), text.len()), "RandomState { .. }");
}

// The hash of `n` (as its eight bytes) under keys k0, k1.
u64 reference_of(u64 k0, u64 k1, u64 n) {
  u8 b[8];
  memcpy(b, &n, 8);
  return Sip13::hash(k0, k1, b, 8);
}

// On a fresh thread: the first RandomState has the thread's kernel pair, the next ones the
// same pair with the first key advanced by one each; the pair itself never changes.
struct Seen {
  Keys before, after;
  u64 first, second, third;
};
Seen on_fresh_thread() {
  Seen s{};
  std::thread([&] {
    RandomState a = RandomState::new_();
    s.before = thread_keys();
    RandomState b = RandomState::new_();
    RandomState c;
    s.after = thread_keys();
    s.first = vela::hash(u64{42}, a);
    s.second = vela::hash(u64{42}, b);
    s.third = vela::hash(u64{42}, c);
  }).join();
  return s;
}

TEST(RandomState, OneThreadGetsTheSamePairTwiceAndTwoThreadsDifferentOnes) {
  Seen x = on_fresh_thread();
  EXPECT_EQ(x.before.k0, x.after.k0);
  EXPECT_EQ(x.before.k1, x.after.k1);
  EXPECT_EQ(x.after.made, 3u);
  EXPECT_EQ(x.first, reference_of(x.before.k0, x.before.k1, 42));
  EXPECT_EQ(x.second, reference_of(x.before.k0 + 1, x.before.k1, 42));
  EXPECT_EQ(x.third, reference_of(x.before.k0 + 2, x.before.k1, 42));

  Seen y = on_fresh_thread();
  EXPECT_FALSE(x.before.k0 == y.before.k0 && x.before.k1 == y.before.k1);
  EXPECT_NE(x.first, y.first);
}

TEST(RandomState, OneStateHashesAlikeEveryTimeAndCopiesHashAlike) {
  RandomState s;
  RandomState t = s;
  EXPECT_EQ(vela::hash(vela::Str("key"), s), vela::hash(vela::Str("key"), s));
  EXPECT_EQ(vela::hash(vela::Str("key"), s), vela::hash(vela::Str("key"), t));
  EXPECT_EQ(vela::hash(vela::Str("key"), s), vela::hash(vela::String::from("key"), s));
  const u8 bytes[] = {1, 2, 3};
  EXPECT_EQ(vela::hash(vela::Slice<u8>(bytes, 3), s), vela::hash(vela::Slice<u8>(bytes, 3), t));
  // A default DefaultHasher has keys 0 and 0: the same in every process.
  vela::std::hash::DefaultHasher h;
  h.write(vela::Slice<u8>(bytes, 3));
  EXPECT_EQ(h.finish(), Sip13::hash(0, 0, bytes, 3));
}

TEST(RandomBytes, FillsEveryByteAndDiffersEachTime) {
  u8 a[64] = {}, b[64] = {};
  vela::random_bytes(a);
  vela::random_bytes(b);
  EXPECT_NE(memcmp(a, b, sizeof a), 0);
  // Each half of 32 bytes is non-zero (a zero half has probability 2^-256).
  const u8 zero[32] = {};
  EXPECT_NE(memcmp(a, zero, 32), 0);
  EXPECT_NE(memcmp(a + 32, zero, 32), 0);
  vela::std::random::DefaultRandomSource src;
  vela::core::random::fill_bytes(src, vela::MutSlice<u8>(b, 64));
  EXPECT_NE(memcmp(a, b, sizeof a), 0);
}

}  // namespace
