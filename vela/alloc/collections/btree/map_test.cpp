// BTreeMap and BTreeSet against ::std::map and ::std::set as models under random operations,
// with word keys (the counting search) and string keys (three-way comparison, entries that
// must be moved rather than copied as bytes); entry lifetimes; the text forms; range errors.
#include "vela/alloc/collections/btree/map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "vela/alloc/collections/btree/set.h"
#include "vela/format.h"
#include "vela/std/panic/catch_unwind.h"
#include "vela/std/panicking/hook.h"

namespace {

using vela::Bound;
using vela::BTreeMap;
using vela::BTreeSet;
using vela::u64;
using vela::usize;

// Left without a body, so a key type needs its own specialisation before run_model can link with
// it.
template <class K>
K make_key(u64 x);
template <>
u64 make_key<u64>(u64 x) {
  return x;
}
// Parity picks the prefix, so distinct numbers give distinct strings: 8 becomes "k8", 7 becomes
// "key-with-a-longer-body-7". Text order differs from number order: "k10" sorts before "k8", and
// even numbers sort before odd ones.
template <>
std::string make_key<std::string>(u64 x) {
  // Long enough to live outside the string's inline buffer half the time.
  return (x % 2 ? "key-with-a-longer-body-" : "k") + std::to_string(x);
}

// The ASSERT macros return from the function they stand in, so this helper and check_range must
// return void.
template <class K, class V>
void expect_same(const BTreeMap<K, V>& m, const std::map<K, V>& model) {
  ASSERT_EQ(m.len(), model.size());
  // Forwards through range-for, backwards through next_back, counting as it goes.
  usize n = 0;
  auto it = model.begin();
  for (auto [k, v] : m) {
    // Checked before the dereference below, so a map that yields too many entries stops here
    // instead of reading past the model's end.
    ASSERT_NE(it, model.end());
    ASSERT_EQ(k, it->first);
    ASSERT_EQ(v, it->second);
    ++it;
    ++n;
  }
  ASSERT_EQ(n, model.size());
  // Only keys are compared on the way back, since the forward pass has already matched the values.
  auto back = m.iter();
  for (auto rit = model.rbegin(); rit != model.rend(); ++rit) {
    auto e = back.next_back();
    ASSERT_TRUE(e.is_some());
    ASSERT_EQ(e->key, rit->first);
  }
  ASSERT_TRUE(back.next_back().is_none());
}

// A random bound over the key space, and its meaning in the model.
template <class K>
struct RandomBound {
  K key;
  int kind;  // 0 included, 1 excluded, 2 unbounded
  Bound<K> bound() const {
    return kind == 0   ? Bound<K>::included(key)
           : kind == 1 ? Bound<K>::excluded(key)
                       : Bound<K>::unbounded();
  }
};

// Turns both bounds into a half-open iterator pair on the model and compares walks. The caller
// must pass bounds in order and not both excluded at the same key; otherwise first would lie after
// last and std::distance would be undefined.
template <class K, class V>
void check_range(const BTreeMap<K, V>& m, const std::map<K, V>& model, const RandomBound<K>& lo,
                 const RandomBound<K>& hi, bool backwards) {
  // With keys 1, 3, 5 in the model, a start included at 3 begins at 3, while one excluded at 3
  // begins at 5.
  auto first = lo.kind == 2   ? model.begin()
               : lo.kind == 0 ? model.lower_bound(lo.key)
                              : model.upper_bound(lo.key);
  // The end mirrors the start, as last is one past the range: included 3 stops at 5, excluded 3
  // stops at 3.
  auto last = hi.kind == 2   ? model.end()
              : hi.kind == 0 ? model.upper_bound(hi.key)
                             : model.lower_bound(hi.key);
  // The first (or last) few hundred entries of the range, and how many there are in all.
  constexpr usize kCompared = 300;
  const usize count = static_cast<usize>(std::distance(first, last));
  std::vector<K> want;
  if (backwards) {
    for (auto i = last; i != first && want.size() < kCompared;) want.push_back((--i)->first);
  } else {
    for (auto i = first; i != last && want.size() < kCompared; ++i) want.push_back(i->first);
  }
  std::vector<K> got;
  usize seen = 0;
  auto r = m.range(lo.bound(), hi.bound());
  if (backwards) {
    // The loop runs through the whole range even after 300 keys are stored, so that seen can be
    // checked against the full count.
    for (auto [k, v] : r.rev())
      if (seen++ < kCompared) got.push_back(k);
  } else {
    for (auto e = r.next(); e.is_some(); e = r.next())
      if (seen++ < kCompared) got.push_back(e->key);
  }
  ASSERT_EQ(seen, count);
  ASSERT_EQ(got, want);
}

// Applies each random step to the map and the model alike and compares the results. The seed fixes
// the whole sequence, so adding or dropping one rng() call changes every later step of the run.
template <class K>
void run_model(usize ops, u64 seed) {
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  using V = K;  // values of the key type: moved strings show up as wrong values
  std::mt19937_64 rng(seed);
  BTreeMap<K, V> m;
  std::map<K, V> model;
  u64 space = 2000;
  for (usize op = 0; op < ops; ++op) {
    // The first step already replaces the initial 2000. Each phase draws a space of 50 to 20049
    // keys; entries from a wider earlier phase stay in the map beyond the new space.
    if (op % 50000 == 0) space = 50 + rng() % 20000;  // dense and sparse phases
    const u64 x = rng() % space;
    const K k = make_key<K>(x);
    const V v = make_key<V>(rng());
    // The weights let the map grow slowly: insert and entry take 5 cases in 16, remove and pop
    // take 4.
    switch (rng() % 16) {
      case 0:
      case 1:
      case 2:
      case 3: {  // insert or overwrite
        auto old = m.insert(k, v);
        auto it = model.find(k);
        ASSERT_EQ(old.is_some(), it != model.end());
        if (old.is_some()) {
          ASSERT_EQ(*old, it->second);
        }
        // Written only after the old value was compared, because this overwrites what the iterator
        // points at.
        model[k] = v;
        break;
      }
      case 4:
      case 5:
      case 6: {  // remove
        auto old = m.remove(k);
        auto it = model.find(k);
        ASSERT_EQ(old.is_some(), it != model.end());
        if (old.is_some()) {
          ASSERT_EQ(*old, it->second);
          model.erase(it);
        }
        break;
      }
      case 7: {  // lookups
        const V* got = m.get(k);
        auto it = model.find(k);
        ASSERT_EQ(got != nullptr, it != model.end());
        if (got) {
          ASSERT_EQ(*got, it->second);
        }
        ASSERT_EQ(m.contains_key(k), it != model.end());
        break;
      }
      case 8: {  // entry
        // A present key is set by and_modify and an absent one by or_insert, so the slot holds v
        // either way and the model needs just an assignment.
        V& slot = m.entry(k).and_modify([&](V& old) { old = v; }).or_insert(v);
        ASSERT_EQ(slot, v);
        model[k] = v;
        break;
      }
      case 9: {  // ends
        auto f = m.first_key_value();
        auto l = m.last_key_value();
        ASSERT_EQ(f.is_some(), !model.empty());
        if (f.is_some()) {
          ASSERT_EQ(f->key, model.begin()->first);
          ASSERT_EQ(l->key, model.rbegin()->first);
        }
        auto p = (rng() % 2) ? m.pop_first() : m.pop_last();
        if (p.is_some()) {
          auto it = model.find(p->key);
          ASSERT_NE(it, model.end());
          // Which end was popped is not recorded, so either end of the model is accepted; a lone
          // entry is both.
          ASSERT_TRUE(it == model.begin() || std::next(it) == model.end());
          ASSERT_EQ(p->value, it->second);
          model.erase(it);
        }
        break;
      }
      case 10:
      case 11: {                                               // range
        if (!std::is_same_v<K, u64> && rng() % 8 != 0) break;  // wide in text order
        // Mostly narrow ranges (the walk is linear in their length), now and then any.
        const u64 a = rng() % space;
        // Usually b lies 0 to 299 above a; one time in 16 it is drawn from the whole space and may
        // fall below a.
        const u64 b = rng() % 16 == 0 ? rng() % space : a + rng() % 300;
        RandomBound<K> lo{make_key<K>(a), static_cast<int>(rng() % 3)};
        RandomBound<K> hi{make_key<K>(b), static_cast<int>(rng() % 3)};
        // A side drawn as unbounded becomes included in 15 of 16 cases, which keeps most walks
        // short.
        if (rng() % 16 != 0) {
          if (lo.kind == 2) lo.kind = 0;
          if (hi.kind == 2) hi.kind = 0;
        }
        // range panics on a start above its end and on equal bounds that are both excluded.
        // Strings get here even when a < b: for 9 and 10, "key-with-a-longer-body-9" sorts after
        // "k10". The comma keeps the swap and the reset of both kinds under the one condition.
        if (lo.kind != 2 && hi.kind != 2 &&
            (hi.key < lo.key || (hi.key == lo.key && lo.kind == 1 && hi.kind == 1)))
          std::swap(lo, hi), lo.kind = hi.kind = 0;
        check_range(m, model, lo, hi, rng() % 2);
        break;
      }
      case 12: {                     // split, then put back by append
        if (rng() % 64 != 0) break;  // linear in the map's size: now and then
        // The key k itself goes to the right part if present, hence lower_bound as the cut in both
        // model halves.
        BTreeMap<K, V> right = m.split_off(k);
        std::map<K, V> model_right(model.lower_bound(k), model.end());
        std::map<K, V> model_left(model.begin(), model.lower_bound(k));
        expect_same(m, model_left);
        expect_same(right, model_right);
        // One branch appends higher keys to the left part, the other lower keys to the right part,
        // so append meets both orders.
        if (rng() % 2) {
          m.append(right);
        } else {
          right.append(m);
          m = std::move(right);
        }
        // Covers two rules at once: append empties its argument, and a map that was moved from is
        // empty.
        ASSERT_TRUE(right.is_empty());
        expect_same(m, model);
        break;
      }
      case 13: {  // append a map of fresh entries, some overlapping
        if (rng() % 8 != 0) break;
        BTreeMap<K, V> other;
        // n can be 0, so appending an empty map is covered too.
        const usize n = rng() % 4 == 0 ? rng() % 3000 : rng() % 40;
        for (usize i = 0; i < n; ++i) {
          K ok = make_key<K>(rng() % (space * 2));
          V ov = make_key<V>(rng());
          other.insert(ok, ov);
          // The last write wins, for a key repeated within other and for one already in m, so
          // append must let the entries of other replace those of m.
          model[ok] = ov;
        }
        m.append(other);
        ASSERT_TRUE(other.is_empty());
        ASSERT_EQ(m.len(), model.size());
        break;
      }
      case 14: {  // mutate values through the iterator, counting
        if (rng() % 64 != 0) break;
        usize n = 0;
        // Both loops count in key order and derive the value from the count, so the 7th, 14th and
        // 21st entries get the same new value on each side.
        for (auto [mk, mv] : m) {
          if (++n % 7 == 0) mv = make_key<V>(n);
        }
        n = 0;
        for (auto& [mk, mv] : model)
          if (++n % 7 == 0) mv = make_key<V>(n);
        ASSERT_EQ(n, m.len());
        break;
      }
      default:
        // About one step in 32000 clears the map (1/16 times 1/2000), so it has time to grow in
        // between.
        if (rng() % 2000 == 0) {
          m.clear();
          model.clear();
        }
        break;
    }
    ASSERT_EQ(m.len(), model.size());
    // The full comparison is linear in the map's size, so it runs once per phase, while the length
    // is checked at every step.
    if (op % 50000 == 0) expect_same(m, model);
  }
  expect_same(m, model);
  expect_same(m.clone(), model);
}

// Setting the variable to anything, even to nothing, selects the long run, as only its presence is
// tested.
usize model_ops() {
  return std::getenv("VELA_LONG_TESTS") ? 5000000 : 150000;
}

TEST(BTreeMap, MatchesStdMapUnderRandomOperations) {
  run_model<u64>(model_ops(), 1);
  run_model<std::string>(model_ops() / 3, 2);
}

TEST(BTreeMap, OrderedBuildsAndTeardowns) {
  // Keys in order and in reverse fill nodes from one end; removing from either end empties
  // them the same way.
  for (int dir = 0; dir < 4; ++dir) {
    // The low bit of dir picks the insertion order and dir < 2 the end to pop from, giving all
    // four pairings. Entries take 16 bytes, so a node holds 31 (512 / 16 = 32, capped). An
    // ascending key that meets a full leaf leaves 30 entries there, sends one up and starts a new
    // leaf.
    BTreeMap<u64, u64> m;
    std::map<u64, u64> model;
    const u64 n = 30000;
    for (u64 i = 0; i < n; ++i) {
      u64 k = dir % 2 ? n - i : i;
      m.insert(k, k * 3);
      model[k] = k * 3;
    }
    expect_same(m, model);
    while (!m.is_empty()) {
      auto p = dir < 2 ? m.pop_first() : m.pop_last();
      auto it = dir < 2 ? model.begin() : std::prev(model.end());
      ASSERT_EQ(p->key, it->first);
      model.erase(it);
    }
    EXPECT_TRUE(m.iter().next().is_none());
  }
}

// Counts live keys and values: every entry is destroyed once, whichever way it leaves.
struct Life {
  // Constructors add one and the destructor takes one away; assignment creates no object and so
  // leaves the count alone. A moved-from object still counts until it is destroyed.
  static inline long live = 0;
  u64 v;
  explicit Life(u64 x) : v(x) { ++live; }
  Life(const Life& o) : v(o.v) { ++live; }
  // Must stay noexcept: Nodes refuses at compile time any key or value whose move could throw.
  Life(Life&& o) noexcept : v(o.v) { ++live; }
  Life& operator=(const Life& o) = default;
  Life& operator=(Life&& o) noexcept = default;
  ~Life() { --live; }
  friend auto operator<=>(const Life& a, const Life& b) { return a.v <=> b.v; }
};

TEST(BTreeMap, EveryEntryIsDestroyedOnce) {
  {
    BTreeMap<Life, Life> m;
    // 7 and 5000 share no factor, so i * 7 % 5000 hits each key from 0 to 4999 once, in scattered
    // order. That makes 5000 keys and 5000 values, 10000 live objects.
    for (u64 i = 0; i < 5000; ++i) m.insert(Life(i * 7 % 5000), Life(i));
    EXPECT_EQ(Life::live, 10000);
    (void)m.insert(Life(3), Life(99));  // the passed key is dropped, the old value returned
    EXPECT_EQ(Life::live, 10000);
    for (u64 i = 0; i < 1000; ++i) (void)m.remove(Life(i));
    EXPECT_EQ(Life::live, 8000);
    // Keys 1000 to 2999 stay and 3000 to 4999 move out, 2000 entries on each side, with no change
    // in the live count.
    BTreeMap<Life, Life> right = m.split_off(Life(3000));
    EXPECT_EQ(m.len() + right.len(), 4000u);
    BTreeMap<Life, Life> copy = right.clone();
    // The clone adds 2000 keys and 2000 values, so 12000 are live. Appending it to m only moves
    // them, and clearing right then takes 4000 away.
    EXPECT_EQ(Life::live, 8000 + 2 * static_cast<long>(right.len()));
    m.append(copy);
    EXPECT_EQ(Life::live, 8000 + 2 * static_cast<long>(right.len()));
    right.clear();
    EXPECT_EQ(Life::live, 8000);
    (void)m.pop_first();
    EXPECT_EQ(Life::live, 7998);
  }
  EXPECT_EQ(Life::live, 0);
}

TEST(BTreeMap, EntryApi) {
  BTreeMap<std::string, int> m;
  ++m.entry("a").or_insert(0);
  ++m.entry("a").or_insert(0);
  m.entry("b").or_insert_with([] { return 10; });
  m.entry("c").or_insert_with_key([](const std::string& k) { return static_cast<int>(k.size()); });
  // The key exists, so 10 is doubled to 20 and or_default adds nothing.
  m.entry("b").and_modify([](int& v) { v *= 2; }).or_default();
  EXPECT_EQ(m.entry("d").or_default(), 0);
  auto e = m.entry("a");
  EXPECT_TRUE(e.is_occupied());
  EXPECT_EQ(e.key(), "a");
  // Insert on an occupied entry hands back the value it replaces, here the 2 left by the two
  // increments.
  EXPECT_EQ(*e.insert(5), 2);
  EXPECT_EQ(*m.entry("d").remove(), 0);
  // Asking for an entry without filling it adds no key, which the length of 3 below confirms.
  EXPECT_FALSE(m.entry("zz").is_occupied());
  EXPECT_EQ(m.entry("zz").get(), nullptr);
  // Looked up by a probe of another type.
  EXPECT_EQ(*m.get(std::string_view("b")), 20);
  EXPECT_EQ(*m.get(std::string_view("c")), 1);
  EXPECT_EQ(*m.get(std::string_view("a")), 5);
  EXPECT_EQ(m.len(), 3u);
  // A panic in or_insert_with leaves the map as it was.
  vela::std::panicking::set_hook(
      vela::std::panicking::Hook::make([](const vela::std::panic::PanicHookInfo&) {}));
  // The closure needs its explicit int return type, since its body never returns a value to deduce
  // one from.
  auto r = vela::std::panic::catch_unwind(
      [&] { m.entry("new").or_insert_with([]() -> int { vela::panic("no value"); }); });
  (void)vela::std::panicking::take_hook();
  EXPECT_TRUE(r.is_err());
  EXPECT_EQ(m.len(), 3u);
  EXPECT_FALSE(m.contains_key(std::string("new")));
}

TEST(BTreeMap, DebugFormsAndRangeErrors) {
  BTreeMap<int, vela::Str> m;
  EXPECT_EQ(vela::format("{:?}", m), vela::Str("{}"));
  m.insert(2, "two");
  m.insert(1, "one");
  EXPECT_EQ(vela::format("{:?}", m), vela::Str("{1: \"one\", 2: \"two\"}"));
  EXPECT_EQ(vela::format("{:#?}", m), vela::Str("{\n    1: \"one\",\n    2: \"two\",\n}"));
  BTreeSet<int> s;
  for (int x : {5, 3, 9, 3}) s.insert(x);
  EXPECT_EQ(vela::format("{:?}", s), vela::Str("{3, 5, 9}"));

  vela::std::panicking::set_hook(
      vela::std::panicking::Hook::make([](const vela::std::panic::PanicHookInfo&) {}));
  // Runs f and copies the panic text out while r still owns the payload. Without a panic, or with
  // a payload of another type, the pointer is null and the fallback is returned.
  auto message = [](auto f) {
    auto r = vela::std::panic::catch_unwind(f);
    const vela::Str* s = r.is_err() ? r.error().template downcast_ref<vela::Str>() : nullptr;
    return s ? *s : vela::Str("");
  };
  EXPECT_EQ(message([&] { (void)m.range(3, 1); }),
            vela::Str("range start is greater than range end in an ordered map"));
  EXPECT_EQ(message([&] { (void)m.range(Bound<int>::excluded(1), Bound<int>::excluded(1)); }),
            vela::Str("range start and end are equal and excluded in an ordered map"));
  (void)vela::std::panicking::take_hook();
  // Equal bounds with one side included are simply empty or one entry.
  EXPECT_TRUE(m.range(1, 1).next().is_none());
  // The two-key form above excludes its end, so range(1, 1) is empty; including both ends yields
  // the single entry 1.
  EXPECT_EQ(m.range(Bound<int>::included(1), Bound<int>::included(1)).next()->key, 1);
}

TEST(BTreeSet, MatchesStdSet) {
  std::mt19937_64 rng(9);
  BTreeSet<u64> s;
  std::set<u64> model;
  for (int i = 0; i < 60000; ++i) {
    u64 k = rng() % 3000;
    switch (rng() % 5) {
      case 0:
      case 1:
        ASSERT_EQ(s.insert(k), model.insert(k).second);
        break;
      case 2:
        ASSERT_EQ(s.remove(k), model.erase(k) == 1);
        break;
      case 3: {
        auto t = s.take(k);
        ASSERT_EQ(t.is_some(), model.erase(k) == 1);
        break;
      }
      default: {
        ASSERT_EQ(s.contains(k), model.count(k) == 1);
        // The range is half-open, so both ends come from lower_bound; an end above the largest
        // key, such as 3050 for k = 2950, simply reaches the end.
        std::vector<u64> got, want(model.lower_bound(k), model.lower_bound(k + 100));
        for (u64 x : s.range(k, k + 100)) got.push_back(x);
        ASSERT_EQ(got, want);
      }
    }
  }
  ASSERT_EQ(s.len(), model.size());
  std::vector<u64> rev;
  for (u64 x : s.iter().rev()) rev.push_back(x);
  // The four-iterator form also fails on different lengths, so a reverse walk that stops early is
  // caught.
  EXPECT_TRUE(std::equal(rev.begin(), rev.end(), model.rbegin(), model.rend()));
  EXPECT_EQ(*s.first(), *model.begin());
  EXPECT_EQ(*s.last(), *model.rbegin());
  // The dereferences below need a key on each side of 1500, which the fixed seed and evenly
  // weighted inserts and removals over 3000 keys provide.
  BTreeSet<u64> high = s.split_off(u64{1500});
  EXPECT_EQ(*high.first(), *model.lower_bound(1500));
  EXPECT_LT(*s.last(), u64{1500});
  s.append(high);
  EXPECT_EQ(s.len(), model.size());
  EXPECT_EQ(*s.pop_last(), *model.rbegin());
}

}  // namespace
