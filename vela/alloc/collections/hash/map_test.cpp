// HashMap and HashSet: the operations, growth and its errors, element lifetimes, and the text
// forms. The long random runs against a model are in model_test.cpp.
#include "vela/alloc/collections/hash/map.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "tests/harness/panic_text.h"
#include "tests/hash/test_hashers.h"
#include "vela/format.h"
#include "vela/std/collections/hash_map.h"
#include "vela/std/collections/hash_set.h"
#include "vela/std/path/path.h"

namespace {

using vela::HashMap;
using vela::HashSet;
using vela::Str;
using vela::String;
using vela::TryReserveError;
using vela::u64;
using vela::usize;
using vela::test::HashKind;
using vela::test::panic_text;
using vela::test::S;
using vela::test::TestBuild;

// A value that counts how many of its kind are alive, so a lost or doubled element shows.
struct Tracked {
  static inline int live = 0;
  u64 n;
  explicit Tracked(u64 v) : n(v) { ++live; }
  Tracked(const Tracked& o) : n(o.n) { ++live; }
  Tracked(Tracked&& o) noexcept : n(o.n) { ++live; }
  ~Tracked() { --live; }
  bool operator==(const Tracked& o) const { return n == o.n; }
};

TEST(HashMap, InsertOverwriteGetRemove) {
  HashMap<u64, String> m;
  EXPECT_TRUE(m.is_empty());
  EXPECT_EQ(m.capacity(), 0u);  // nothing allocated yet
  EXPECT_TRUE(m.insert(1, String::from("one")).is_none());
  EXPECT_TRUE(m.insert(2, String::from("two")).is_none());
  vela::Option<String> old = m.insert(1, String::from("uno"));
  ASSERT_TRUE(old.is_some());
  EXPECT_EQ(S(*old), "one");
  EXPECT_EQ(m.len(), 2u);
  EXPECT_EQ(S(*m.get(1)), "uno");
  EXPECT_EQ(m.get(3), nullptr);
  *m.get_mut(2) = String::from("dos");
  auto kv = m.get_key_value(2);
  ASSERT_TRUE(kv.is_some());
  EXPECT_EQ(kv->_0, 2u);
  EXPECT_EQ(S(kv->_1), "dos");
  EXPECT_TRUE(m.contains_key(u64{2}));
  // A value that converts to the key type finds it.
  EXPECT_TRUE(m.contains_key(2));
  EXPECT_EQ(S(*m.remove(1)), "uno");
  EXPECT_TRUE(m.remove(1).is_none());
  auto e = m.remove_entry(2);
  ASSERT_TRUE(e.is_some());
  EXPECT_EQ(e->_0, 2u);
  EXPECT_TRUE(m.is_empty());
}

TEST(HashMap, KeysAreFoundByTheViewsTheyBorrowAs) {
  HashMap<String, int> words;
  words.insert(String::from("alpha"), 1);
  EXPECT_EQ(*words.get(Str("alpha")), 1);
  EXPECT_EQ(*words.get(String::from("alpha")), 1);
  EXPECT_EQ(words.get(Str("alph")), nullptr);

  HashMap<vela::Vec<vela::u8>, int> blobs;
  blobs.insert(vela::Vec<vela::u8>{1, 2, 3}, 7);
  const vela::u8 raw[] = {1, 2, 3};
  EXPECT_EQ(*blobs.get(vela::Slice<vela::u8>(raw, 3)), 7);

  // Paths are found by any spelling of the same components.
  HashMap<vela::std::path::PathBuf, int> paths;
  paths.insert(vela::std::path::PathBuf::from(vela::std::path::Path("/usr/lib")), 3);
  EXPECT_EQ(*paths.get(vela::std::path::Path("//usr/./lib/")), 3);
  EXPECT_EQ(paths.get(vela::std::path::Path("/usr/lib/x")), nullptr);
}

TEST(HashMap, EntryInsertsOrUpdatesInOneLookup) {
  HashMap<String, int> counts;
  for (Str w : {Str("a"), Str("b"), Str("a"), Str("c"), Str("a")})
    counts.entry(String::from(w)).or_insert(0) += 1;
  EXPECT_EQ(*counts.get(Str("a")), 3);
  EXPECT_EQ(*counts.get(Str("c")), 1);

  int made = 0;
  counts.entry(String::from("a")).or_insert_with([&] { return ++made; });
  EXPECT_EQ(made, 0);  // occupied: the value is not made
  EXPECT_EQ(counts.entry(String::from("d")).or_insert_with_key([](const String& k) {
    return static_cast<int>(k.len()) + 10;
  }),
            11);
  EXPECT_EQ(counts.entry(String::from("b")).and_modify([](int& v) { v *= 10; }).or_insert(-1), 10);
  EXPECT_EQ(counts.entry(String::from("e")).and_modify([](int& v) { v *= 10; }).or_insert(-1), -1);
  EXPECT_EQ(counts.entry(String::from("f")).or_default(), 0);
  EXPECT_EQ(counts.entry(String::from("f")).insert_entry(5), 5);

  auto occupied = counts.entry(String::from("a"));
  ASSERT_NE(occupied.as_occupied(), nullptr);
  EXPECT_EQ(S(occupied.key()), "a");
  EXPECT_EQ(occupied.as_occupied()->insert(30), 3);
  EXPECT_EQ(occupied.as_occupied()->remove(), 30);
  EXPECT_FALSE(counts.contains_key(Str("a")));

  auto vacant = counts.entry(String::from("zz"));
  ASSERT_NE(vacant.as_vacant(), nullptr);
  EXPECT_EQ(S(std::move(*vacant.as_vacant()).into_key()), "zz");
  EXPECT_FALSE(counts.contains_key(Str("zz")));
}

TEST(HashMap, HoldsSevenEighthsOfItsBucketsBeforeGrowing) {
  // Requested capacity -> what the map holds: all but one of 4 or 8 buckets, then 7/8.
  const usize cases[][2] = {{1, 3},   {3, 3},   {4, 7},   {7, 7},   {8, 14},
                            {14, 14}, {15, 28}, {28, 28}, {29, 56}, {1000, 1792}};
  for (auto [want, holds] : cases)
    EXPECT_EQ((HashMap<u64, u64>::with_capacity(want).capacity()), holds) << want;

  // Filling to the capacity moves nothing; one more element rebuilds the table.
  HashMap<u64, u64> m = HashMap<u64, u64>::with_capacity(14);
  m.insert(0, 0);
  const u64* first = m.get(0);
  for (u64 i = 1; i < 14; ++i) m.insert(i, i);
  EXPECT_EQ(m.get(0), first);
  EXPECT_EQ(m.capacity(), 14u);
  m.insert(14, 14);
  EXPECT_EQ(m.capacity(), 28u);
  for (u64 i = 0; i < 15; ++i) EXPECT_EQ(*m.get(i), i);
}

TEST(HashMap, TombstonesAreClearedInPlaceRatherThanGrowing) {
  // Half full, and every removal of a colliding key leaves a tombstone: the table is rebuilt
  // in its own buckets whenever they run out, and never grows.
  HashMap<u64, u64, TestBuild<HashKind::Clustered>> m =
      HashMap<u64, u64, TestBuild<HashKind::Clustered>>::with_capacity_and_hasher(56, {});
  for (u64 i = 0; i < 28; ++i) m.insert(i, i);
  for (u64 i = 28; i < 20000; ++i) {
    ASSERT_TRUE(m.remove(i - 28).is_some());
    m.insert(i, i);
    // What it holds without rebuilding: the EMPTY buckets left, so less while tombstones
    // stand, but never more buckets.
    ASSERT_LE(m.capacity(), 56u);
    ASSERT_GE(m.capacity(), 28u);
  }
  for (u64 i = 20000 - 28; i < 20000; ++i) ASSERT_EQ(*m.get(i), i);
  EXPECT_EQ(m.len(), 28u);
}

TEST(HashMap, ReserveShrinkAndTheirErrors) {
  HashMap<u64, u64> m;
  m.reserve(100);
  EXPECT_GE(m.capacity(), 100u);
  for (u64 i = 0; i < 10; ++i) m.insert(i, i);
  m.shrink_to_fit();
  EXPECT_EQ(m.capacity(), 14u);
  m.shrink_to(50);
  EXPECT_EQ(m.capacity(), 14u);  // shrinking to more than it holds changes nothing
  for (u64 i = 0; i < 10; ++i) EXPECT_EQ(*m.get(i), i);
  m.clear();
  EXPECT_EQ(m.capacity(), 14u);  // clearing keeps the buckets
  m.shrink_to_fit();
  EXPECT_EQ(m.capacity(), 0u);

  // More elements than a table can count, or a table larger than any layout.
  EXPECT_EQ(m.try_reserve(~usize{0}).error(), TryReserveError::capacity_overflow());
  EXPECT_EQ(m.try_reserve(usize{1} << 62).error(), TryReserveError::capacity_overflow());
  EXPECT_EQ(panic_text([&] { m.reserve(~usize{0}); }), "capacity overflow");
#if !defined(VELA_SANITIZED)
  // 2^45 buckets of 16 bytes: a valid layout no allocator can give.
  auto r = m.try_reserve(usize{1} << 44);
  ASSERT_TRUE(r.is_err());
  ASSERT_FALSE(r.error().is_capacity_overflow());
  EXPECT_EQ(r.error().layout().size(), (usize{1} << 49) + (usize{1} << 45) + 16);
  EXPECT_EQ(r.error().layout().align(), 16u);
#endif
  EXPECT_TRUE(m.is_empty());
  EXPECT_TRUE(m.try_reserve(3).is_ok());
  EXPECT_EQ(m.capacity(), 3u);
}

TEST(HashMap, EveryElementIsDroppedExactlyOnce) {
  {
    HashMap<u64, Tracked> m;
    for (u64 i = 0; i < 1000; ++i) m.insert(i, Tracked(i));  // grows many times
    EXPECT_EQ(Tracked::live, 1000);
    { vela::Option<Tracked> old = m.insert(5, Tracked(50)); }
    { vela::Option<Tracked> gone = m.remove(6); }
    EXPECT_EQ(Tracked::live, 999);
    m.retain([](u64 k, Tracked&) { return k % 2 == 0; });
    EXPECT_EQ(Tracked::live, 499);  // the even keys but 6
    EXPECT_EQ(m.len(), 499u);
    {
      auto d = m.drain();
      for (int i = 0; i < 100; ++i) ASSERT_TRUE(d.next().is_some());
    }  // the rest are dropped with the drain
    EXPECT_EQ(Tracked::live, 0);
    EXPECT_TRUE(m.is_empty());
    for (u64 i = 0; i < 300; ++i) m.insert(i, Tracked(i));
    m.shrink_to_fit();
    for (u64 i = 0; i < 300; ++i) ASSERT_EQ(m.get(i)->n, i);
    HashMap<u64, Tracked> copy = m.clone();
    EXPECT_EQ(Tracked::live, 600);
    EXPECT_TRUE(copy == m);
    m.clear();
    EXPECT_EQ(Tracked::live, 300);
  }
  EXPECT_EQ(Tracked::live, 0);
}

// A hasher that panics when its fuse burns down (after `fuse` more hashes); with `same`, every
// key hashes alike.
struct Tripwire {
  static inline int fuse = -1;
  static inline bool same = false;
  struct Hasher : vela::core::hash::HasherDefaults<Hasher> {
    u64 x = 0;
    void write(vela::Slice<vela::u8> s) {
      for (vela::u8 b : s) x = x * 131 + b;
    }
    u64 finish() const {
      if (fuse >= 0 && fuse-- == 0) vela::panic("hasher tripped");
      return same ? 0 : x * 0x9E3779B97F4A7C15ULL;
    }
  };
  Hasher build_hasher() const { return Hasher(); }
};
using TripMap = HashMap<u64, Tracked, Tripwire>;

// Whatever is left is whole: as many alive as held, each found by its key, and usable.
void expect_whole(TripMap& m) {
  EXPECT_EQ(Tracked::live, static_cast<int>(m.len()));
  for (auto [k, v] : m) EXPECT_EQ(m.get(k)->n, k);
  m.insert(1000, Tracked(1000));
  EXPECT_EQ(m.get(1000)->n, 1000u);
  m.clear();
  EXPECT_EQ(Tracked::live, 0);
}

TEST(HashMap, APanickingHasherWhileGrowingLeavesAValidMap) {
  TripMap m = TripMap::with_hasher({});
  for (u64 i = 0; i < 14; ++i) m.insert(i, Tracked(i));
  Tripwire::fuse = 5;  // five elements reach the new table, the sixth hash panics
  EXPECT_EQ(panic_text([&] { m.reserve(100); }), "hasher tripped");
  Tripwire::fuse = -1;
  EXPECT_EQ(m.len(), 9u);
  expect_whole(m);
}

TEST(HashMap, APanickingHasherWhileClearingTombstonesLeavesAValidMap) {
  Tripwire::same = true;
  TripMap m = TripMap::with_capacity_and_hasher(28, {});
  for (u64 i = 0; i < 28; ++i) m.insert(i, Tracked(i));
  // One long run of equal hashes: removals inside it leave tombstones, and with 13 elements
  // left a reservation rebuilds the table in place.
  for (u64 i = 0; i < 15; ++i) ASSERT_TRUE(m.remove(i).is_some());
  Tripwire::fuse = 3;
  EXPECT_EQ(panic_text([&] { m.reserve(1); }), "hasher tripped");
  Tripwire::fuse = -1;
  EXPECT_EQ(m.capacity(), 28u);  // it was the in-place rebuild
  EXPECT_LT(m.len(), 13u);
  expect_whole(m);
  Tripwire::same = false;
}

TEST(HashMap, IteratesEveryEntryOnceThroughEachView) {
  HashMap<u64, u64> m;
  for (u64 i = 0; i < 100; ++i) m.insert(i, i * i);
  std::set<u64> keys, values;
  for (auto [k, v] : m) {
    EXPECT_EQ(v, k * k);
    keys.insert(k);
  }
  EXPECT_EQ(keys.size(), 100u);
  for (auto [k, v] : m) v += 1;  // `v` is a reference into the map
  for (u64& v : m.values_mut()) v -= 1;
  for (u64 v : m.values()) values.insert(v);
  EXPECT_EQ(values.size(), 100u);
  EXPECT_EQ(*values.rbegin(), 99u * 99u);
  usize n = 0;
  for (const u64& k : m.keys()) n += k < 100;
  EXPECT_EQ(n, 100u);
  EXPECT_EQ(m.begin().remaining(), 100u);
}

TEST(HashMap, DebugIsAMapEqualityIgnoresOrder) {
  HashMap<String, u64> m;
  EXPECT_EQ(S(vela::format("{:?}", m)), "{}");
  m.insert(String::from("k"), 1);
  EXPECT_EQ(S(vela::format("{:?}", m)), "{\"k\": 1}");
  EXPECT_EQ(S(vela::format("{:#?}", m)), "{\n    \"k\": 1,\n}");
  HashMap<u64, u64> a = HashMap<u64, u64>::from({{1, 10}, {2, 20}, {3, 30}});
  HashMap<u64, u64> b;
  for (u64 i = 3; i >= 1; --i) b.insert(i, i * 10);
  EXPECT_TRUE(a == b);
  b.insert(2, 21);
  EXPECT_FALSE(a == b);
  std::string text = S(vela::format("{:?}", a));
  EXPECT_EQ(text.size(), std::string("{1: 10, 2: 20, 3: 30}").size());
}

TEST(HashSet, Operations) {
  HashSet<String> s;
  EXPECT_TRUE(s.insert(String::from("x")));
  EXPECT_FALSE(s.insert(String::from("x")));
  EXPECT_TRUE(s.insert(String::from("y")));
  EXPECT_TRUE(s.contains(Str("x")));
  EXPECT_EQ(S(*s.get(Str("y"))), "y");
  EXPECT_EQ(S(*s.replace(String::from("y"))), "y");
  EXPECT_TRUE(s.remove(Str("x")));
  EXPECT_FALSE(s.remove(Str("x")));
  EXPECT_EQ(S(*s.take(Str("y"))), "y");
  EXPECT_TRUE(s.is_empty());

  HashSet<u64> a = HashSet<u64>::from({1, 2, 3}), b = HashSet<u64>::from({1, 2, 3, 4});
  HashSet<u64> c = HashSet<u64>::from({7});
  EXPECT_TRUE(a.is_subset(b));
  EXPECT_FALSE(b.is_subset(a));
  EXPECT_TRUE(b.is_superset(a));
  EXPECT_TRUE(a.is_disjoint(c));
  EXPECT_FALSE(a.is_disjoint(b));
  EXPECT_TRUE(a == a.clone());
  EXPECT_FALSE(a == b);
  a.retain([](u64 k) { return k != 2; });
  EXPECT_EQ(S(vela::format("{:?}", c)), "{7}");
  usize total = 0;
  for (u64 k : a) total += k;
  EXPECT_EQ(total, 4u);
  auto d = a.drain();
  usize drained = 0;
  while (d.next().is_some()) ++drained;
  EXPECT_EQ(drained, 2u);
}

}  // namespace
