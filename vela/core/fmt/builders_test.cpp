/*
 * Checks the exact text the Debug builders give in compact and pretty form, and what they do when
 * a write fails or a map is misused. Small value types get Debug specialisations that drive a
 * builder or a shortcut, and the layout tests print them through F. The failure, misuse and
 * shortcut tests make a Formatter over a sink of their own, since they need one that fails, one
 * that discards its text or one they can read between calls.
 */
#include "vela/core/fmt/builders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vela/core/num/fmt_int.h"
#include "vela/core/str/debug.h"
#include "vela/format.h"
#include "vela/format_test_util.h"
#include "vela/std/panic/catch_unwind.h"

namespace {

struct Point {
  int x, y;
};
struct NoFields {};
struct Wrapper {
  int v;
};
struct Pair {
  int a;
  int b;
};
struct Partial {
  int a;
};
struct EmptyName {
  int v;
};
struct Ints {
  std::vector<int> v;
};
struct Nested {
  std::vector<Ints> v;
};
struct Map {
  std::vector<std::pair<const char*, int>> v;
};
struct Set {
  std::vector<int> v;
};
struct Bare {};
struct BareTuple {};
struct NonExhaustiveList {
  std::vector<int> v;
};

}  // namespace

namespace vela::core::fmt {
template <>
struct Debug<Point> {
  static Result fmt(const Point& p, Formatter& f) {
    return f.debug_struct("Point").field("x", p.x).field("y", p.y).finish();
  }
};
template <>
struct Debug<NoFields> {
  static Result fmt(const NoFields&, Formatter& f) { return f.debug_struct("Unit").finish(); }
};
template <>
struct Debug<Wrapper> {
  static Result fmt(const Wrapper& w, Formatter& f) {
    return f.debug_tuple("Some").field(w.v).finish();
  }
};
template <>
struct Debug<EmptyName> {
  static Result fmt(const EmptyName& w, Formatter& f) {
    return f.debug_tuple("").field(w.v).finish();
  }
};
template <>
struct Debug<Pair> {
  // Goes through the one-call shortcut instead of a builder chain, so the test can hold its output
  // to the same layout as Point's.
  static Result fmt(const Pair& p, Formatter& f) {
    return f.debug_struct_field2_finish("Pair", "a", p.a, "b", p.b);
  }
};
template <>
struct Debug<Partial> {
  static Result fmt(const Partial& p, Formatter& f) {
    return f.debug_struct("Partial").field("a", p.a).finish_non_exhaustive();
  }
};
template <>
struct Debug<Bare> {
  // With no field before it, the marker has to bring its own braces: Bare { .. }, against Partial
  // { a: 1, .. }, where they are already open.
  static Result fmt(const Bare&, Formatter& f) {
    return f.debug_struct("Bare").finish_non_exhaustive();
  }
};
template <>
struct Debug<BareTuple> {
  static Result fmt(const BareTuple&, Formatter& f) {
    return f.debug_tuple("Bare").finish_non_exhaustive();
  }
};
template <>
struct Debug<Ints> {
  static Result fmt(const Ints& l, Formatter& f) { return f.debug_list().entries(l.v).finish(); }
};
template <>
struct Debug<Nested> {
  static Result fmt(const Nested& l, Formatter& f) { return f.debug_list().entries(l.v).finish(); }
};
template <>
struct Debug<Set> {
  static Result fmt(const Set& s, Formatter& f) { return f.debug_set().entries(s.v).finish(); }
};
template <>
struct Debug<NonExhaustiveList> {
  static Result fmt(const NonExhaustiveList& l, Formatter& f) {
    return f.debug_list().entries(l.v).finish_non_exhaustive();
  }
};
template <>
struct Debug<Map> {
  static Result fmt(const Map& m, Formatter& f) {
    auto b = f.debug_map();
    // The key is wrapped as a Str so that it prints as quoted text.
    for (auto& [k, v] : m.v) b.entry(Str(k), v);
    return b.finish();
  }
};
}  // namespace vela::core::fmt

namespace {

using vela::test_util::F;

TEST(DebugBuilders, StructCompactAndPretty) {
  EXPECT_EQ(F("{:?}", Point{1, 2}), "Point { x: 1, y: 2 }");
  EXPECT_EQ(F("{:#?}", Point{1, 2}), "Point {\n    x: 1,\n    y: 2,\n}");
  EXPECT_EQ(F("{:?}", NoFields{}), "Unit");
  EXPECT_EQ(F("{:#?}", NoFields{}), "Unit");
  EXPECT_EQ(F("{:?}", Bare{}), "Bare { .. }");
  EXPECT_EQ(F("{:?}", BareTuple{}), "Bare(..)");
  EXPECT_EQ(F("{:?}", Pair{3, 4}), "Pair { a: 3, b: 4 }");
  EXPECT_EQ(F("{:?}", Partial{1}), "Partial { a: 1, .. }");
  EXPECT_EQ(F("{:#?}", Partial{1}), "Partial {\n    a: 1,\n    ..\n}");
  // The options reach the fields: width applies to each value.
  EXPECT_EQ(F("{:3?}", Point{1, 2}), "Point { x:   1, y:   2 }");
}

TEST(DebugBuilders, Tuples) {
  EXPECT_EQ(F("{:?}", Wrapper{5}), "Some(5)");
  // The compact form needs the comma after a lone field without a name, while Some(5) has none; in
  // the pretty form the comma is the one that ends each field's line.
  EXPECT_EQ(F("{:?}", EmptyName{5}), "(5,)");
  EXPECT_EQ(F("{:#?}", EmptyName{5}), "(\n    5,\n)");
  EXPECT_EQ(F("{:#?}", Wrapper{5}), "Some(\n    5,\n)");
}

// The inner braces initialise the vector: Ints{{}} is an empty list and Ints{{1, 2}} has two
// entries. An empty list stays [] even in pretty form, because the line feed after the bracket
// comes with the first entry.
TEST(DebugBuilders, ListsSetsMaps) {
  EXPECT_EQ(F("{:?}", Ints{{}}), "[]");
  EXPECT_EQ(F("{:#?}", Ints{{}}), "[]");
  EXPECT_EQ(F("{:?}", Ints{{1, 2, 3}}), "[1, 2, 3]");
  EXPECT_EQ(F("{:#?}", Ints{{1, 2}}), "[\n    1,\n    2,\n]");
  EXPECT_EQ(F("{:?}", Set{{}}), "{}");
  EXPECT_EQ(F("{:?}", Set{{7, 8}}), "{7, 8}");
  EXPECT_EQ(F("{:?}", NonExhaustiveList{{}}), "[..]");
  EXPECT_EQ(F("{:?}", NonExhaustiveList{{1}}), "[1, ..]");
  EXPECT_EQ(F("{:#?}", NonExhaustiveList{{1}}), "[\n    1,\n    ..\n]");
  EXPECT_EQ(F("{:?}", Map{{}}), "{}");
  EXPECT_EQ(F("{:?}", Map{{{"a", 1}, {"b", 2}}}), "{\"a\": 1, \"b\": 2}");
  EXPECT_EQ(F("{:#?}", Map{{{"a", 1}, {"b", 2}}}), "{\n    \"a\": 1,\n    \"b\": 2,\n}");
}

// The inner list's brackets sit at four spaces and its numbers at eight, as each level adds its
// own indentation. The empty inner list keeps to one line.
TEST(DebugBuilders, NestedPrettyIndentsPerLevel) {
  EXPECT_EQ(F("{:#?}", Nested{{Ints{{1, 2}}, Ints{{}}}}),
            "[\n    [\n        1,\n        2,\n    ],\n    [],\n]");
  EXPECT_EQ(F("{:?}", Nested{{Ints{{1}}, Ints{{2, 3}}}}), "[[1], [2, 3]]");
}

// A sink that fails after `budget` writes.
class FailingSink final : public vela::core::fmt::Write {
 public:
  explicit FailingSink(int budget) : budget_(budget) {}
  vela::core::fmt::Result write_str(vela::Str s) override {
    // The budget counts writes, not bytes. With a budget of 2 the checks see 2, 1 and 0, so two
    // writes pass and the third fails; the count goes on falling, so later writes fail too.
    if (budget_-- <= 0) return vela::core::fmt::err();
    out.append(s.data(), s.len());
    return vela::core::fmt::ok();
  }
  std::string out;

 private:
  int budget_;
};

TEST(DebugBuilders, AnErrorStopsAllFurtherOutput) {
  // Each round lets one more write through, so the error strikes at a later point of the same
  // output.
  for (int budget = 0; budget < 12; ++budget) {
    FailingSink sink(budget);
    vela::core::fmt::Formatter f(sink);
    auto r = vela::core::fmt::Debug<Point>::fmt(Point{1, 2}, f);
    std::string full = "Point { x: 1, y: 2 }";
    if (r.is_ok()) {
      EXPECT_EQ(sink.out, full);
    } else {
      // Whatever was written before the failure is a prefix; nothing follows it.
      EXPECT_EQ(full.compare(0, sink.out.size(), sink.out), 0) << budget;
    }
  }
}

// Runs f and returns the text of its panic for a test to compare. It takes a plain function
// pointer, so the lambdas passed in cannot capture and have to make their sink and Formatter
// inside.
std::string panic_message(void (*f)()) {
  auto r = vela::std::panic::catch_unwind(f);
  if (r.is_ok()) return "<no panic>";
  auto& payload = r.error();
  // The payload may be an owned String or a Str; a downcast to the wrong type gives null and the
  // next one is tried.
  if (auto* s = payload.downcast_ref<vela::String>()) return std::string(s->data(), s->len());
  if (auto* s = payload.downcast_ref<vela::Str>()) return std::string(s->data(), s->len());
  return "<other payload>";
}

// Its writes succeed without keeping anything, so a write error plays no part in what the misuse
// tests see.
struct NullSink final : vela::core::fmt::Write {
  vela::core::fmt::Result write_str(vela::Str) override { return vela::core::fmt::ok(); }
};

TEST(DebugBuilders, MapMisusePanics) {
  EXPECT_EQ(panic_message([] {
              NullSink s;
              vela::core::fmt::Formatter f(s);
              (void)f.debug_map().key(1).finish();
            }),
            "attempted to finish a map with a partial entry");
  EXPECT_EQ(panic_message([] {
              NullSink s;
              vela::core::fmt::Formatter f(s);
              (void)f.debug_map().key(1).key(2);
            }),
            "attempted to begin a new map entry without completing the previous one");
  EXPECT_EQ(panic_message([] {
              NullSink s;
              vela::core::fmt::Formatter f(s);
              (void)f.debug_map().value(1);
            }),
            "attempted to format a map value before its key");
}

TEST(DebugBuilders, Shortcuts) {
  NullSink unused;
  (void)unused;
  struct Capture final : vela::core::fmt::Write {
    std::string out;
    vela::core::fmt::Result write_str(vela::Str s) override {
      out.append(s.data(), s.len());
      return vela::core::fmt::ok();
    }
  };
  Capture c;
  // One Formatter with default options serves the cases that compare text, so their output is
  // compact. The sink is cleared between them because the text would otherwise run on.
  vela::core::fmt::Formatter f(c);
  int a = 1, b = 2, x = 3, y = 4, z = 5;
  (void)f.debug_struct_field5_finish("S", "a", a, "b", b, "x", x, "y", y, "z", z);
  EXPECT_EQ(c.out, "S { a: 1, b: 2, x: 3, y: 4, z: 5 }");
  c.out.clear();
  vela::Str names[] = {"p", "q"};
  vela::core::fmt::DynDebug values[] = {a, b};
  (void)f.debug_struct_fields_finish("T", vela::Slice<vela::Str>(names),
                                     vela::Slice<vela::core::fmt::DynDebug>(values));
  EXPECT_EQ(c.out, "T { p: 1, q: 2 }");
  c.out.clear();
  (void)f.debug_tuple_field3_finish("U", a, b, x);
  EXPECT_EQ(c.out, "U(1, 2, 3)");
  c.out.clear();
  (void)f.debug_tuple_fields_finish("", vela::Slice<vela::core::fmt::DynDebug>(values, 1));
  // Only the first of the two values is in the slice, so this is a one-field tuple and gets the
  // comma.
  EXPECT_EQ(c.out, "(1,)");
  // One name against two values: the panic reports the count of names on the left and of values on
  // the right.
  EXPECT_EQ(panic_message([] {
              NullSink s;
              vela::core::fmt::Formatter f(s);
              vela::Str n[] = {"p"};
              int v = 0;
              vela::core::fmt::DynDebug vs[] = {v, v};
              (void)f.debug_struct_fields_finish("T", vela::Slice<vela::Str>(n),
                                                 vela::Slice<vela::core::fmt::DynDebug>(vs));
            }),
            "assertion `left == right` failed\n  left: 1\n right: 2");
}

}  // namespace
