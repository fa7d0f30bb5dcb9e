/*
 * Drives Vec, and String briefly, with element types that make ownership visible: one counts its
 * live instances, another remembers its own address, so a lost destructor or a bytewise move turns
 * into a value the tests can compare. Expected panics are caught with catch_unwind and examined as
 * results, and tests that replace the panic hook take it back before they end. The live counter is
 * shared by several tests, so each of them has to bring it back to zero.
 */
#include "vela/alloc/vec/vec.h"

#include <gtest/gtest.h>

#include <string>

#include "vela/alloc/string/string.h"

namespace {

using vela::String;
using vela::TryReserveError;
using vela::usize;
using vela::Vec;

// Counts live objects so element lifetimes can be checked.
struct Tracked {
  static inline int live = 0;
  int v;
  explicit Tracked(int x) : v(x) { ++live; }
  // A moved-from object still counts until its destructor runs, so relocating an element adds one
  // and then subtracts one.
  Tracked(Tracked&& o) noexcept : v(o.v) { ++live; }
  // Both objects exist before and after an assignment, so the count stays as it is; shifting
  // elements in remove relies on this.
  Tracked& operator=(Tracked&& o) noexcept {
    v = o.v;
    return *this;
  }
  ~Tracked() { --live; }
};

TEST(Vec, ElementLifetimesThroughGrowthInsertAndRemove) {
  {
    Vec<Tracked> v;
    for (int i = 0; i < 100; ++i) v.emplace(i);  // several reallocations move every element
    v.insert(0, Tracked(-1));
    v.insert(50, Tracked(-2));
    // The vector now starts -1, 0, 1 and holds -2 at index 50. Removing index 1 takes out the 0
    // and shifts -2 down to 49, where it is checked below.
    EXPECT_EQ(v.remove(1).v, 0);
    EXPECT_EQ(v.swap_remove(0).v, -1);  // the last element takes its place
    EXPECT_EQ(v.len(), 100u);
    EXPECT_EQ(v[0].v, 99);
    EXPECT_EQ(v[49].v, -2);
    EXPECT_EQ(Tracked::live, 100);
    // The popped element moves into the Option, so the total stays at 100 until truncate drops 89
    // of the 99 left in the vector.
    auto last = v.pop();
    ASSERT_TRUE(last.is_some());
    v.truncate(10);
    EXPECT_EQ(Tracked::live, 11);  // ten in the vector, one in `last`
  }
  EXPECT_EQ(Tracked::live, 0);
}

// An element that records its own address, like a short string stored inside its object: a
// byte copy by reallocation would leave it pointing at the old buffer.
struct SelfPointing {
  SelfPointing* self;
  int v;
  explicit SelfPointing(int x) : self(this), v(x) {}
  // Takes the new object's address instead of copying o.self, so intact() holds only if growth
  // really ran this constructor.
  SelfPointing(SelfPointing&& o) noexcept : self(this), v(o.v) {}
  SelfPointing& operator=(SelfPointing&& o) noexcept {
    v = o.v;
    return *this;
  }
  bool intact() const { return self == this; }
};

TEST(Vec, ElementsThatPointIntoThemselvesSurviveEveryGrowth) {
  Vec<SelfPointing> v;
  for (int i = 0; i < 200; ++i) v.emplace(i);  // grow_one
  // Reservations count from the length, not the capacity: with 200 elements these calls ask for
  // room for 1200, 3200 and 5200.
  v.reserve(1000);                             // amortized reservation
  v.reserve_exact(3000);                       // exact reservation
  ASSERT_TRUE(v.try_reserve(5000).is_ok());
  v.shrink_to_fit();
  EXPECT_EQ(v.capacity(), 200u);
  for (usize i = 0; i < v.len(); ++i) {
    EXPECT_TRUE(v[i].intact()) << i;
    EXPECT_EQ(v[i].v, static_cast<int>(i));
  }
  // Short C++ strings point into their own object.
  Vec<std::string> s;
  for (int i = 0; i < 100; ++i) s.push(std::to_string(i));
  for (int i = 0; i < 100; ++i) EXPECT_EQ(s[static_cast<usize>(i)], std::to_string(i));
}

TEST(Vec, FallibleReservationReportsOverflowAndLeavesTheBufferAlone) {
  Vec<vela::u8> v{1, 2, 3};
  usize cap = v.capacity();
  // len + additional overflows.
  auto r = v.try_reserve(~usize{0});
  ASSERT_TRUE(r.is_err());
  EXPECT_TRUE(r.error().is_capacity_overflow());
  // The byte size would exceed 2^63 - alignment.
  Vec<vela::u64> w;
  // The vector is empty, so the element count alone fits, but 2^61 elements of 8 bytes make 2^64,
  // which would wrap to 0 in a usize.
  auto r2 = w.try_reserve_exact(usize{1} << 61);
  ASSERT_TRUE(r2.is_err());
  EXPECT_EQ(r2.error(), TryReserveError::capacity_overflow());
  EXPECT_EQ(v.capacity(), cap);
  EXPECT_EQ(v.len(), 3u);
  EXPECT_EQ(v[2], 3);
}

TEST(Vec, ZeroCapacityAllocatesNothingAndIsAligned) {
  Vec<vela::u64> v;
  EXPECT_EQ(v.capacity(), 0u);
  // With no allocation the pointer is the alignment itself used as an address: non-null and
  // aligned, but not to be dereferenced.
  EXPECT_EQ(reinterpret_cast<usize>(v.data()), alignof(vela::u64));
  Vec<vela::u64> w = Vec<vela::u64>::with_capacity(0);
  EXPECT_EQ(reinterpret_cast<usize>(w.data()), alignof(vela::u64));
  auto x = Vec<vela::u8>::with_capacity(5);
  EXPECT_EQ(x.capacity(), 5u);  // exact, not rounded to the growth minimum
}

TEST(String, PushPopAndTruncateKeepUtf8) {
  String s = String::from("a");
  for (char32_t c : {U'é', U'€', U'😀'}) s.push(c);
  EXPECT_EQ(s.as_str(), vela::Str("aé€😀"));
  EXPECT_EQ(s.len(), 1u + 2 + 3 + 4);
  // Each pop removes a whole character, four bytes and then three, which leaves the three bytes of
  // "aé"; truncate(1) then cuts exactly between the two characters.
  EXPECT_EQ(*s.pop(), U'😀');
  EXPECT_EQ(*s.pop(), U'€');
  s.truncate(1);
  EXPECT_EQ(s.as_str(), vela::Str("a"));
  String c = s.clone();
  c.push_str("bc");
  EXPECT_EQ(c, vela::Str("abc"));
  EXPECT_EQ(s, vela::Str("a"));
}

}  // namespace

#include "vela/format.h"
#include "vela/std/panic/catch_unwind.h"

namespace {

TEST(Vec, ReservationErrorsTextsAndPanics) {
  EXPECT_EQ(vela::format("{}", TryReserveError::capacity_overflow()),
            vela::Str("memory allocation failed because the computed capacity exceeded the "
                      "collection's maximum"));
  // The layout that was refused is carried in the error but does not appear in its text.
  auto refused =
      TryReserveError::alloc_error(vela::core::alloc::Layout::from_size_align_unchecked(64, 8));
  EXPECT_EQ(vela::format("{}", refused),
            vela::Str("memory allocation failed because the memory allocator returned an error"));
  // The message has 24 characters, more than the width of 10, so no padding is added and nothing
  // is cut.
  EXPECT_EQ(vela::format("[{:>10}]", vela::core::alloc::AllocError{}),
            vela::Str("[memory allocation failed]"));
  EXPECT_EQ(vela::format("{}", vela::core::alloc::LayoutError{}),
            vela::Str("invalid parameters to Layout::from_size_align"));

  // The infallible forms panic with "capacity overflow": len + additional overflowing, and a
  // byte size beyond 2^63 - alignment.
  auto overflowing = [](auto f) {
    auto r = vela::std::panic::catch_unwind(f);
    EXPECT_TRUE(r.is_err());
    // EXPECT_TRUE does not leave the lambda, so is_err() is tested again before error() is read;
    // downcast_ref gives null when the payload is not a Str.
    return r.is_err() && r.error().template downcast_ref<vela::Str>() != nullptr &&
           *r.error().template downcast_ref<vela::Str>() == vela::Str("capacity overflow");
  };
  EXPECT_TRUE(overflowing([] {
    Vec<vela::u8> v{1};
    v.reserve(~usize{0});
  }));
  EXPECT_TRUE(overflowing([] {
    Vec<vela::u64> v;
    v.reserve(usize{1} << 61);
  }));
}

}  // namespace

#include "vela/core/str/methods.h"
#include "vela/std/panicking/hook.h"

namespace {

// An out-of-range index is reported at the line that indexed, not inside the vector's header.
TEST(Vec, OutOfRangeIndexReportsTheCallersLocation) {
  // Static, so that the hook's lambda can write to them without capturing anything.
  static vela::u32 reported_line = 0;
  static bool reported_here = false;
  vela::std::panicking::set_hook(
      vela::std::panicking::Hook::make([](const vela::std::panic::PanicHookInfo& info) {
        reported_line = info.location().line;
        reported_here = info.location().file.ends_with("vec_test.cpp");
      }));
  Vec<int> v{1, 2};
  // Must stay directly above the indexing line; anything inserted between them makes the expected
  // number wrong.
  vela::u32 line = __LINE__ + 1;
  auto r = vela::std::panic::catch_unwind([&] { return v[2]; });
  (void)vela::std::panicking::take_hook();
  EXPECT_TRUE(r.is_err());
  EXPECT_EQ(reported_line, line);
  EXPECT_TRUE(reported_here);
}

}  // namespace

#include <vector>

#include "vela/format.h"

namespace {

TEST(Vec, RetainAndDedupKeepOrderAndDropTheRest) {
  struct Case {
    std::vector<int> in;
    std::vector<int> retained_even;
    std::vector<int> deduped;
  } cases[] = {
      {{}, {}, {}},
      {{1}, {}, {1}},
      {{2, 2, 2}, {2, 2, 2}, {2}},
      {{1, 1, 2, 3, 3, 3, 4, 1, 1}, {2, 4}, {1, 2, 3, 4, 1}},
      {{4, 3, 2, 1}, {4, 2}, {4, 3, 2, 1}},
  };
  for (const Case& c : cases) {
    Vec<Tracked> a, b;
    for (int x : c.in) a.emplace(x), b.emplace(x);
    // For the fourth case, 2 moves from index 2 to 0 and 4 from index 6 to 1, then the other seven
    // are dropped.
    a.retain([](const Tracked& t) { return t.v % 2 == 0; });
    b.dedup_by_key([](const Tracked& t) { return t.v; });
    std::vector<int> got_a, got_b;
    for (const Tracked& t : a) got_a.push_back(t.v);
    for (const Tracked& t : b) got_b.push_back(t.v);
    EXPECT_EQ(got_a, c.retained_even);
    EXPECT_EQ(got_b, c.deduped);
    EXPECT_EQ(Tracked::live, static_cast<int>(a.len() + b.len()));
  }
  EXPECT_EQ(Tracked::live, 0);
  Vec<int> d{1, 1, 2, 2, 1};
  d.dedup();
  // The parentheses keep the macro from splitting its argument at the commas inside the braces.
  EXPECT_EQ(d, (Vec<int>{1, 2, 1}));
}

// A predicate that panics part-way: what it kept stays, the element it was asked about and
// everything after it stay, and nothing is dropped twice.
TEST(Vec, RetainAndDedupSurviveAPanickingPredicate) {
  vela::std::panicking::set_hook(
      vela::std::panicking::Hook::make([](const vela::std::panic::PanicHookInfo&) {}));
  {
    Vec<Tracked> v;
    for (int x : {1, 2, 3, 4, 5, 6}) v.emplace(x);
    int calls = 0;
    auto r = vela::std::panic::catch_unwind([&] {
      v.retain([&](const Tracked& t) {
        // The fourth call asks about 4 with only 2 kept. Unwinding runs the guard, which moves 4,
        // 5, 6 up behind the 2 and truncates to four elements.
        if (++calls == 4) vela::panic("stop");
        return t.v % 2 == 0;
      });
    });
    EXPECT_TRUE(r.is_err());
    std::vector<int> got;
    for (const Tracked& t : v) got.push_back(t.v);
    EXPECT_EQ(got, (std::vector<int>{2, 4, 5, 6}));
    EXPECT_EQ(Tracked::live, 4);

    Vec<Tracked> w;
    for (int x : {1, 1, 2, 2, 3, 3}) w.emplace(x);
    calls = 0;
    r = vela::std::panic::catch_unwind([&] {
      w.dedup_by([&](const Tracked& a, const Tracked& b) {
        // By the third call 1 and 2 are kept and index 3 is being examined, so the guard closes up
        // 2, 3, 3 behind them for a length of five.
        if (++calls == 3) vela::panic("stop");
        return a.v == b.v;
      });
    });
    EXPECT_TRUE(r.is_err());
    got.clear();
    for (const Tracked& t : w) got.push_back(t.v);
    EXPECT_EQ(got, (std::vector<int>{1, 2, 2, 3, 3}));
    // v is still in scope, so its four elements count along with the five in w.
    EXPECT_EQ(Tracked::live, 4 + 5);
  }
  (void)vela::std::panicking::take_hook();
  EXPECT_EQ(Tracked::live, 0);
}

}  // namespace
