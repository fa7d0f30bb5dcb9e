// The stable and unstable sorts, selection and binary search, against ::std::stable_sort,
// ::std::sort and linear scans as models, on the input shapes that break naive sorts; and what
// a comparison that panics or is not a total order leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <compare>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "vela/alloc/string/string.h"
#include "vela/alloc/vec/vec.h"
#include "vela/format.h"
#include "vela/sort.h"
#include "vela/std/panic/catch_unwind.h"
#include "vela/std/panicking/hook.h"

namespace {

using vela::MutSlice;
using vela::Slice;
using vela::u32;
using vela::u64;
using vela::usize;

enum class Shape { Random, Sorted, Reversed, FewUnique, Sawtooth, OrganPipe, AllEqual };

const char* shape_name(Shape s) {
  switch (s) {
    case Shape::Random:
      return "random";
    case Shape::Sorted:
      return "sorted";
    case Shape::Reversed:
      return "reversed";
    case Shape::FewUnique:
      return "few-unique";
    case Shape::Sawtooth:
      return "sawtooth";
    case Shape::OrganPipe:
      return "organ-pipe";
    case Shape::AllEqual:
      return "all-equal";
  }
  return "?";
}

constexpr Shape kShapes[] = {Shape::Random,   Shape::Sorted,    Shape::Reversed, Shape::FewUnique,
                             Shape::Sawtooth, Shape::OrganPipe, Shape::AllEqual};

std::vector<u32> keys(Shape shape, usize n, u64 seed) {
  std::mt19937_64 rng(seed);
  std::vector<u32> v(n);
  const usize tooth = std::max<usize>(1, n / 7 + 3);
  for (usize i = 0; i < n; ++i) {
    switch (shape) {
      case Shape::Random:
        v[i] = static_cast<u32>(rng());
        break;
      case Shape::Sorted:
        v[i] = static_cast<u32>(i);
        break;
      case Shape::Reversed:
        v[i] = static_cast<u32>(n - i);
        break;
      case Shape::FewUnique:
        v[i] = static_cast<u32>(rng() % 5);
        break;
      case Shape::Sawtooth:
        v[i] = static_cast<u32>(i % tooth);
        break;
      case Shape::OrganPipe:
        v[i] = static_cast<u32>(i < n / 2 ? i : n - i);
        break;
      case Shape::AllEqual:
        v[i] = 7;
        break;
    }
  }
  return v;
}

// A key with the position it started at: stability shows in the order of the tags. It copies
// as bytes, so it takes the network and branch-free paths.
struct Tagged {
  u32 key;
  u32 tag;
  friend bool operator==(const Tagged&, const Tagged&) = default;
};

// The same with an owning string, so it takes the move-based paths.
struct TaggedString {
  std::string key;
  u32 tag;
  friend bool operator==(const TaggedString&, const TaggedString&) = default;
};

template <class T>
std::vector<T> tagged(const std::vector<u32>& k);
template <>
std::vector<Tagged> tagged(const std::vector<u32>& k) {
  std::vector<Tagged> v;
  for (usize i = 0; i < k.size(); ++i) v.push_back({k[i], static_cast<u32>(i)});
  return v;
}
template <>
std::vector<TaggedString> tagged(const std::vector<u32>& k) {
  std::vector<TaggedString> v;
  // Zero-padded so that text order is number order.
  char buf[16];
  for (usize i = 0; i < k.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%010u", k[i]);
    v.push_back({buf, static_cast<u32>(i)});
  }
  return v;
}

struct SilentPanics {
  SilentPanics() {
    vela::std::panicking::set_hook(
        vela::std::panicking::Hook::make([](const vela::std::panic::PanicHookInfo&) {}));
  }
  ~SilentPanics() { (void)vela::std::panicking::take_hook(); }
};

template <class T>
MutSlice<T> mut(std::vector<T>& v) {
  return MutSlice<T>(v.data(), v.size());
}

const usize kLengths[] = {0,  1,  2,  3,  4,  5,  7,  8,  9,   15,  16,  17,  20,   21,   31,
                          32, 33, 47, 48, 49, 63, 64, 65, 100, 127, 256, 999, 1024, 4097, 20000};

template <class T>
void check_stable_and_unstable(Shape shape, usize n, u64 seed) {
  SCOPED_TRACE(testing::Message() << shape_name(shape) << " n=" << n << " seed=" << seed);
  const std::vector<T> input = tagged<T>(keys(shape, n, seed));
  auto less = [](const T& a, const T& b) { return a.key < b.key; };
  auto three_way = [](const T& a, const T& b) { return a.key <=> b.key; };

  std::vector<T> model = input;
  std::stable_sort(model.begin(), model.end(), less);

  std::vector<T> v = input;
  vela::sort_by(mut(v), less);
  ASSERT_EQ(v, model) << "stable sort with a bool comparator";
  v = input;
  vela::sort_by(mut(v), three_way);
  ASSERT_EQ(v, model) << "stable sort with a three-way comparator";
  v = input;
  vela::sort_by_key(mut(v), [](const T& x) { return x.key; });
  ASSERT_EQ(v, model) << "stable sort by key";

  // Unstable: the keys in order, and the tags still a permutation.
  for (int form = 0; form < 2; ++form) {
    v = input;
    if (form == 0)
      vela::sort_unstable_by(mut(v), less);
    else
      vela::sort_unstable_by_key(mut(v), [](const T& x) { return x.key; });
    for (usize i = 0; i < n; ++i) ASSERT_EQ(v[i].key, model[i].key) << "unstable, at " << i;
    std::vector<u32> tags;
    for (const T& x : v) tags.push_back(x.tag);
    std::sort(tags.begin(), tags.end());
    for (usize i = 0; i < n; ++i) ASSERT_EQ(tags[i], i) << "unstable lost or doubled an element";
  }
}

TEST(Sort, MatchesTheModelsOnEveryShapeAndLength) {
  for (Shape shape : kShapes) {
    for (usize n : kLengths) {
      check_stable_and_unstable<Tagged>(shape, n, n * 31 + 1);
      if (n <= 4097) check_stable_and_unstable<TaggedString>(shape, n, n * 17 + 5);
    }
  }
  // One long input of each path.
  check_stable_and_unstable<Tagged>(Shape::Random, 1000000, 99);
  check_stable_and_unstable<TaggedString>(Shape::Random, 100000, 98);
}

// Every shape at 10^6 elements; set VELA_LONG_TESTS=1 to run.
TEST(Sort, LongInputsOfEveryShape) {
  if (std::getenv("VELA_LONG_TESTS") == nullptr) GTEST_SKIP() << "set VELA_LONG_TESTS=1";
  for (Shape shape : kShapes) {
    check_stable_and_unstable<Tagged>(shape, 1000000, 7);
    check_stable_and_unstable<TaggedString>(shape, 300000, 8);
  }
}

TEST(Sort, NaturalOrderAndVecMembers) {
  std::vector<u64> data;
  std::mt19937_64 rng(3);
  for (int i = 0; i < 5000; ++i) data.push_back(rng() % 1000);
  std::vector<u64> model = data;
  std::sort(model.begin(), model.end());

  vela::Vec<u64> v;
  for (u64 x : data) v.push(x);
  v.sort();
  EXPECT_TRUE(v.is_sorted());
  EXPECT_TRUE(std::equal(v.begin(), v.end(), model.begin(), model.end()));

  vela::Vec<u64> w;
  for (u64 x : data) w.push(x);
  EXPECT_FALSE(w.is_sorted());
  w.sort_unstable();
  EXPECT_TRUE(std::equal(w.begin(), w.end(), model.begin(), model.end()));
  // A descending order through a three-way comparison that reverses its arguments.
  w.sort_unstable_by([](const u64& a, const u64& b) { return b <=> a; });
  EXPECT_TRUE(std::equal(w.begin(), w.end(), model.rbegin(), model.rend()));
  w.sort_by_key([](const u64& x) { return x; });
  EXPECT_TRUE(std::equal(w.begin(), w.end(), model.begin(), model.end()));

  // Floats with NaNs: `<` is then not a total order, so the sort may panic; either way every
  // element survives.
  SilentPanics silent;
  std::vector<double> f = {3.0, __builtin_nan(""), 1.0, 2.0, -0.0, 0.0};
  for (int i = 0; i < 40; ++i) f.push_back(i % 2 ? 1.5 * i : __builtin_nan(""));
  std::vector<double> g = f;
  (void)vela::std::panic::catch_unwind([&] { vela::sort(mut(f)); });
  (void)vela::std::panic::catch_unwind([&] { vela::sort_unstable(mut(g)); });
  EXPECT_EQ(f.size(), 46u);
  EXPECT_EQ(std::count_if(f.begin(), f.end(), [](double x) { return x != x; }), 21);
  EXPECT_EQ(std::count_if(g.begin(), g.end(), [](double x) { return x != x; }), 21);
}

// The unstable sort stays within O(n log n) comparisons on every shape, including inputs built
// to defeat a median-of-three pivot, which only the heapsort fallback bounds.
TEST(Sort, UnstableComparisonCountIsBounded) {
  const usize n = 100000;
  const double bound = 3.0 * n * 17;  // 3 n log2 n
  std::vector<std::vector<u32>> inputs;
  for (Shape shape : kShapes) inputs.push_back(keys(shape, n, 1));
  // Median-of-3 killer: pairs that put the largest remaining elements where the pivot samples
  // are taken.
  std::vector<u32> killer(n);
  for (usize i = 0; i < n / 2; ++i) {
    killer[i] = static_cast<u32>(i % 2 == 0 ? i + 1 : n / 2 + i);
    killer[n / 2 + i] = static_cast<u32>(2 * (i + 1));
  }
  inputs.push_back(killer);
  for (auto& in : inputs) {
    usize count = 0;
    vela::sort_unstable_by(mut(in), [&count](const u32& a, const u32& b) {
      ++count;
      return a < b;
    });
    EXPECT_TRUE(std::is_sorted(in.begin(), in.end()));
    EXPECT_LT(static_cast<double>(count), bound);
  }
}

TEST(Select, PlacesTheNthAndSplitsAroundIt) {
  std::mt19937_64 rng(11);
  for (Shape shape : kShapes) {
    for (usize n : {1u, 2u, 3u, 10u, 11u, 50u, 1000u, 30001u}) {
      std::vector<u32> input = keys(shape, n, n);
      std::vector<u32> model = input;
      std::sort(model.begin(), model.end());
      for (usize index : {usize{0}, n / 2, n - 1, static_cast<usize>(rng() % n)}) {
        std::vector<u32> v = input;
        auto [lesser, nth, greater] = vela::select_nth_unstable(mut(v), index);
        ASSERT_EQ(nth, model[index]) << shape_name(shape) << " n=" << n << " index=" << index;
        ASSERT_EQ(lesser.len(), index);
        ASSERT_EQ(greater.len(), n - index - 1);
        for (u32 x : lesser) ASSERT_LE(x, nth);
        for (u32 x : greater) ASSERT_GE(x, nth);
        std::sort(v.begin(), v.end());
        ASSERT_EQ(v, model);
      }
    }
  }
  // The by and by_key forms: the second largest.
  std::vector<u32> v = {5, 1, 9, 3, 7};
  EXPECT_EQ(
      vela::select_nth_unstable_by(mut(v), 1, [](const u32& a, const u32& b) { return b < a; }).nth,
      7u);
  EXPECT_EQ(vela::select_nth_unstable_by_key(mut(v), 3, [](const u32& a) { return a; }).nth, 7u);
}

// Adversarial input for quickselect: the fallback keeps it linear.
TEST(Select, ComparisonCountIsLinear) {
  for (Shape shape : kShapes) {
    std::vector<u32> v = keys(shape, 200000, 5);
    usize count = 0;
    vela::select_nth_unstable_by(mut(v), 100000, [&count](const u32& a, const u32& b) {
      ++count;
      return a < b;
    });
    EXPECT_LT(count, 40u * 200000) << shape_name(shape);
  }
}

TEST(Select, OutOfRangeIndexPanics) {
  vela::std::panicking::set_hook(
      vela::std::panicking::Hook::make([](const vela::std::panic::PanicHookInfo&) {}));
  std::vector<u32> v = {1, 2, 3};
  auto r = vela::std::panic::catch_unwind([&] { (void)vela::select_nth_unstable(mut(v), 3); });
  (void)vela::std::panicking::take_hook();
  ASSERT_TRUE(r.is_err());
  const vela::String* msg = r.error().downcast_ref<vela::String>();
  ASSERT_NE(msg, nullptr);
  EXPECT_EQ(msg->as_str(),
            vela::Str("select_nth_unstable: index 3 is out of range for a slice of length 3"));
}

TEST(BinarySearch, FindsMatchesAndInsertionPoints) {
  const std::vector<u32> v = {1, 3, 3, 3, 5, 8, 13};
  Slice<u32> s(v.data(), v.size());
  struct Case {
    u32 target;
    bool found;
    usize lo, hi;  // Ok within [lo, hi], or Err(lo)
  } cases[] = {{0, false, 0, 0}, {1, true, 0, 0},  {2, false, 1, 1}, {3, true, 1, 3},
               {4, false, 4, 4}, {13, true, 6, 6}, {14, false, 7, 7}};
  for (const Case& c : cases) {
    auto r = vela::binary_search(s, c.target);
    ASSERT_EQ(r.is_ok(), c.found) << c.target;
    usize at = r.is_ok() ? r.value() : r.error();
    EXPECT_GE(at, c.lo) << c.target;
    EXPECT_LE(at, c.hi) << c.target;
    auto k = vela::binary_search_by_key(s, c.target * 2, [](const u32& x) { return x * 2; });
    EXPECT_EQ(k.is_ok(), c.found);
    EXPECT_EQ(vela::partition_point(s, [&](const u32& x) { return x < c.target; }),
              static_cast<usize>(std::lower_bound(v.begin(), v.end(), c.target) - v.begin()));
  }
  EXPECT_EQ(vela::binary_search(Slice<u32>(), 5u).error(), 0u);
  // Against the model on every length up to 64 for each target.
  for (usize n = 0; n <= 64; ++n) {
    std::vector<u32> w;
    for (usize i = 0; i < n; ++i) w.push_back(static_cast<u32>(2 * i + 1));
    for (u32 t = 0; t <= 2 * n + 1; ++t) {
      auto r =
          vela::binary_search_by(Slice<u32>(w.data(), n), [t](const u32& x) { return x <=> t; });
      usize lb = static_cast<usize>(std::lower_bound(w.begin(), w.end(), t) - w.begin());
      ASSERT_EQ(r.is_ok(), t % 2 == 1 && t < 2 * n) << n << " " << t;
      ASSERT_EQ(r.is_ok() ? r.value() : r.error(), lb) << n << " " << t;
    }
  }
  EXPECT_TRUE(vela::is_sorted_by(s, [](const u32& a, const u32& b) { return a <=> b; }));
  EXPECT_FALSE(vela::is_sorted_by_key(s, [](const u32& a) { return -static_cast<int>(a); }));
}

// Elements that count their lives: a panic part-way must leave every element in the slice
// once, and dropping the slice must end each life once. The vectors holding them are made at
// their final capacity, since a Vec moves its buffer as bytes when it grows and a string with
// an inline buffer does not survive that.
struct Counted {
  static inline long live = 0;
  u64 value;
  std::string pad;  // makes it non-trivial to move
  explicit Counted(u64 v) : value(v), pad(v % 3 == 0 ? "a long string that is not inline" : "") {
    ++live;
  }
  Counted(Counted&& o) noexcept : value(o.value), pad(std::move(o.pad)) { ++live; }
  Counted& operator=(Counted&& o) noexcept {
    value = o.value;
    pad = std::move(o.pad);
    return *this;
  }
  ~Counted() { --live; }
};

enum class Algo { Stable, Unstable, Select };

template <class V, class Less>
void run_algo(Algo a, V& v, Less less) {
  using T = typename V::value_type;
  switch (a) {
    case Algo::Stable:
      v.sort_by(less);
      break;
    case Algo::Unstable:
      v.sort_unstable_by(less);
      break;
    case Algo::Select:
      (void)vela::select_nth_unstable_by(v.as_mut_slice(), v.len() / 3, less);
      break;
  }
  (void)sizeof(T);
}

TEST(Sort, PanickingComparisonLeavesEveryElementOnce) {
  SilentPanics silent;
  std::mt19937_64 rng(1234);
  for (Algo algo : {Algo::Stable, Algo::Unstable, Algo::Select}) {
    for (Shape shape : {Shape::Random, Shape::FewUnique, Shape::Sawtooth}) {
      for (usize n : {5u, 20u, 33u, 200u, 5000u}) {
        std::vector<u32> k = keys(shape, n, rng());
        for (int trial = 0; trial < 4; ++trial) {
          const usize panic_at = rng() % (n * 4 + 1);
          // Non-trivial elements.
          {
            auto v = vela::Vec<Counted>::with_capacity(k.size());
            for (u32 x : k) v.emplace(x);
            usize calls = 0;
            auto r = vela::std::panic::catch_unwind([&] {
              run_algo(algo, v, [&](const Counted& a, const Counted& b) {
                if (calls++ == panic_at) vela::panic("comparison gave up");
                return a.value < b.value;
              });
            });
            (void)r;
            ASSERT_EQ(Counted::live, static_cast<long>(n));
            ASSERT_EQ(v.len(), n);
            std::vector<u64> got;
            for (const Counted& c : v) got.push_back(c.value);
            std::vector<u64> want(k.begin(), k.end());
            std::sort(got.begin(), got.end());
            std::sort(want.begin(), want.end());
            ASSERT_EQ(got, want) << "n=" << n << " panic at " << panic_at;
            for (const Counted& c : v)
              ASSERT_EQ(c.pad.empty(), c.value % 3 != 0) << "an element's parts came apart";
          }
          ASSERT_EQ(Counted::live, 0);
          // Byte-copied elements.
          {
            vela::Vec<u64> v;
            for (u32 x : k) v.push(x);
            usize calls = 0;
            auto r = vela::std::panic::catch_unwind([&] {
              run_algo(algo, v, [&](const u64& a, const u64& b) {
                if (calls++ == panic_at) vela::panic("comparison gave up");
                return a < b;
              });
            });
            (void)r;
            std::vector<u64> got(v.begin(), v.end());
            std::vector<u64> want(k.begin(), k.end());
            std::sort(got.begin(), got.end());
            std::sort(want.begin(), want.end());
            ASSERT_EQ(got, want) << "n=" << n << " panic at " << panic_at;
          }
        }
      }
    }
  }
}

// A comparison that is not a total order: the result is some permutation, or the sort panics
// with its message after putting every element back. Run under AddressSanitizer this also shows
// that no access leaves the slice or its scratch.
TEST(Sort, InconsistentComparisonStaysInBounds) {
  SilentPanics silent;
  std::mt19937_64 rng(77);
  usize panicked = 0;
  for (Algo algo : {Algo::Stable, Algo::Unstable, Algo::Select}) {
    for (usize n : {2u, 17u, 21u, 32u, 33u, 64u, 100u, 1000u, 20000u}) {
      for (int flavour = 0; flavour < 3; ++flavour) {
        std::vector<u32> k = keys(Shape::Random, n, rng());
        auto check = [&](auto& v, auto&& value_of) {
          std::vector<u64> got, want(k.begin(), k.end());
          for (const auto& x : v) got.push_back(value_of(x));
          std::sort(got.begin(), got.end());
          std::sort(want.begin(), want.end());
          ASSERT_EQ(got, want) << "n=" << n << " flavour " << flavour;
        };
        std::mt19937 coin(static_cast<unsigned>(n * 3 + flavour));
        auto bad = [&](u64 a, u64 b) {
          switch (flavour) {
            case 0:
              return (coin() & 1) != 0;  // random answers
            case 1:
              return a <= b;  // not irreflexive
            default:
              return (a % 7) < (b % 5);  // not transitive
          }
        };
        {
          auto v = vela::Vec<Counted>::with_capacity(k.size());
          for (u32 x : k) v.emplace(x);
          auto r = vela::std::panic::catch_unwind([&] {
            run_algo(algo, v,
                     [&](const Counted& a, const Counted& b) { return bad(a.value, b.value); });
          });
          if (r.is_err()) ++panicked;
          check(v, [](const Counted& c) { return c.value; });
        }
        ASSERT_EQ(Counted::live, 0);
        {
          vela::Vec<u64> v;
          for (u32 x : k) v.push(x);
          auto r = vela::std::panic::catch_unwind(
              [&] { run_algo(algo, v, [&](const u64& a, const u64& b) { return bad(a, b); }); });
          if (r.is_err()) {
            ++panicked;
            const vela::Str* msg = r.error().downcast_ref<vela::Str>();
            ASSERT_NE(msg, nullptr);
            EXPECT_EQ(*msg, vela::Str("the comparison does not implement a total order"));
          }
          check(v, [](u64 x) { return x; });
        }
      }
    }
  }
  // Random answers are caught by the small sort's merge at least sometimes.
  EXPECT_GT(panicked, 0u);
}

}  // namespace
