// In-process panics: payloads, messages, counts, hooks and catching.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vela/alloc/string/string.h"
#include "vela/core/fmt/arguments.h"
#include "vela/core/num/fmt_int.h"
#include "vela/core/panic/panic_info.h"
#include "vela/core/panicking/assert.h"
#include "vela/core/panicking/panic.h"
#include "vela/core/panicking/panic_const.h"
#include "vela/core/panicking/unwrap_failed.h"
#include "vela/core/str/debug.h"
#include "vela/std/panic/catch_unwind.h"
#include "vela/std/panic/resume_unwind.h"
#include "vela/std/panicking/begin_unwind.h"
#include "vela/std/panicking/catch_unwind.h"
#include "vela/std/panicking/hook.h"
#include "vela/std/panicking/panic_count.h"
#include "vela/std/panicking/payloads.h"

using vela::Str;

namespace vela::test {

// One panic as the hook saw it. The strings are copies, because the hook information only refers
// to the payload and the location and must not be kept after the hook returns.
struct RecordedPanic {
  ::std::string message;
  ::std::string file;
  unsigned line;
  bool can_unwind;
};

// Installs a recording hook for its lifetime and puts the default hook back afterwards.
class RecordingHook {
 public:
  // The closure keeps a pointer to this object and appends to its vector, so the object must stay
  // at one address for as long as the hook is installed.
  RecordingHook() {
    ::vela::std::panicking::set_hook(
        ::vela::std::panicking::Hook::make([this](const ::vela::std::panic::PanicHookInfo& info) {
          Str text = ::vela::std::panicking::payload_as_str(info.payload());
          panics.push_back({::std::string(text.data(), text.len()),
                            ::std::string(info.location().file.data(), info.location().file.len()),
                            info.location().line, info.can_unwind()});
        }));
  }
  // Taking the hook out destroys the closure before the vector it writes to goes away. A later
  // panic then gets the default report.
  ~RecordingHook() { (void)::vela::std::panicking::take_hook(); }
  // A copy would leave the installed closure pointing at the first object, and its destructor
  // would remove the hook a second time.
  RecordingHook(const RecordingHook&) = delete;
  RecordingHook& operator=(const RecordingHook&) = delete;

  ::std::vector<RecordedPanic> panics;
};

}  // namespace vela::test

namespace {

using vela::Location;
using vela::test::RecordingHook;
namespace panicking = vela::core::panicking;
namespace count = vela::std::panicking::panic_count;

// A fixed location, so that expected file names, lines and columns do not depend on where a test
// stands in this source.
constexpr Location HERE{"src/lib.vl", 10, 20};

// Runs f under catch_unwind and returns the payload's text ("" when nothing panicked).
template <class F>
std::string panic_text(F f) {
  // An empty result is ambiguous, since a panic with an empty message gives "" too. The tests
  // therefore compare against non-empty texts.
  auto r = vela::std::panic::catch_unwind(f);
  if (r.is_ok()) return "";
  // The Str may point into the boxed payload held by r, so the text is copied out before r is
  // destroyed. A payload that is not a string comes back as "Box<dyn Any>".
  Str s = vela::std::panicking::payload_as_str(vela::core::panic::AnyRef::of_box(r.error()));
  return std::string(s.data(), s.len());
}

// Formats a value through the chosen trait, Display unless another is named, as in
// display<Debug>(x). The value's type is deduced and stripped of its const reference to find the
// matching specialization.
template <template <class> class Trait = vela::core::fmt::Display>
std::string display(const auto& value) {
  vela::alloc::string::String out;
  // The sink has a virtual function and so cannot be brace-initialized as an aggregate, which is
  // why its string pointer is set separately, before the formatter uses it.
  struct Sink final : vela::core::fmt::Write {
    vela::alloc::string::String* s;
    vela::core::fmt::Result write_str(Str t) override {
      s->push_str(t);
      return vela::core::fmt::ok();
    }
  } sink;
  sink.s = &out;
  vela::core::fmt::Formatter f(sink);
  (void)Trait<std::decay_t<decltype(value)>>::fmt(value, f);
  return std::string(out.data(), out.len());
}

// The hook is a member, and the test framework builds a fresh fixture for each test, so each one
// starts with an empty record. While it is installed, expected panics are recorded instead of
// printed.
class Panics : public ::testing::Test {
 protected:
  RecordingHook hook;
};

TEST_F(Panics, CatchReturnsTheClosuresValueOrThePayload) {
  // The closure's own return value must come back unchanged inside the result, and a closure
  // returning nothing must still give an ok result.
  auto value = vela::std::panic::catch_unwind([] { return 7; });
  ASSERT_TRUE(value.is_ok());
  EXPECT_EQ(*value, 7);
  auto unit = vela::std::panic::catch_unwind([] {});
  EXPECT_TRUE(unit.is_ok());

  // The return type is spelled out because the body has no return statement to deduce int from.
  auto caught = vela::std::panic::catch_unwind([]() -> int { panicking::panic("boom", HERE); });
  ASSERT_TRUE(caught.is_err());
  // A static message travels as the text itself; a formatted one as an owned string.
  EXPECT_TRUE(caught.error().is<Str>());
  // Index 5 into length 3 has to be formatted into the message, so this payload is an owned String
  // where "boom" was a Str.
  auto formatted =
      vela::std::panic::catch_unwind([] { panicking::panic_bounds_check(5, 3, HERE); });
  ASSERT_TRUE(formatted.is_err());
  EXPECT_TRUE(formatted.error().is<vela::alloc::string::String>());
  // Both panics passed through the hook, in the order they were raised. The two catches that saw
  // no panic added nothing.
  ASSERT_EQ(hook.panics.size(), 2u);
  EXPECT_EQ(hook.panics[0].message, "boom");
  EXPECT_EQ(hook.panics[0].file, "src/lib.vl");
  EXPECT_EQ(hook.panics[0].line, 10u);
  EXPECT_EQ(hook.panics[1].message, "index out of bounds: the len is 3 but the index is 5");
}

TEST_F(Panics, CountsRiseDuringThePanicAndFallAtTheCatch) {
  vela::u64 during = 0, global_during = 0;
  // Its destructor runs while the panic unwinds through the closure, after the hook and before the
  // catch, which is the only stretch where the raised counts can be observed.
  struct Observe {
    vela::u64* local;
    vela::u64* global;
    ~Observe() {
      *local = count::get_count();
      *global = count::GLOBAL_PANIC_COUNT.load() & ~count::ALWAYS_ABORT_FLAG;
    }
  };
  (void)vela::std::panic::catch_unwind([&] {
    // Declared before the panic, so that the unwind has a live object to destroy.
    Observe o{&during, &global_during};
    panicking::panic("boom", HERE);
  });
  EXPECT_EQ(during, 1u);
  // This holds only while no other thread in the test process is panicking, as the global count
  // covers them all.
  EXPECT_EQ(global_during, 1u);
  // The catch lowered the count again, so the thread no longer counts as panicking.
  EXPECT_EQ(count::get_count(), 0u);
  EXPECT_FALSE(vela::std::panicking::panicking());
}

TEST_F(Panics, DestructorsOfTheFramesInBetweenRunInOrder) {
  std::vector<std::string> order;
  // Each frame records its name as it is destroyed, so the vector lists the order in which the
  // unwind left the three closures.
  struct Frame {
    std::vector<std::string>* order;
    const char* name;
    ~Frame() { order->push_back(name); }
  };
  auto inner = [&] {
    Frame f{&order, "inner"};
    panicking::panic("boom", HERE);
  };
  auto middle = [&] {
    Frame f{&order, "middle"};
    inner();
  };
  auto r = vela::std::panic::catch_unwind([&] {
    Frame f{&order, "outer"};
    middle();
  });
  // The order is innermost first, and the unwind reached the catch only after the outer frame's
  // destructor had run.
  EXPECT_TRUE(r.is_err());
  EXPECT_EQ(order, (std::vector<std::string>{"inner", "middle", "outer"}));
}

TEST_F(Panics, NestedCatchesAndAPanicWhileUnwinding) {
  // A catch inside a destructor that runs during an unwind handles a second panic; the first
  // one goes on to the outer catch.
  std::string inner_text;
  // The second panic starts and ends inside the destructor, so no exception leaves it. The
  // thread's count goes from 1 to 2 and, at the inner catch, back to 1.
  struct Catcher {
    std::string* text;
    ~Catcher() {
      *text = panic_text([] { panicking::panic("second", HERE); });
    }
  };
  std::string outer = panic_text([&] {
    Catcher c{&inner_text};
    panicking::panic("first", HERE);
  });
  // Each catch got its own payload. The second panic also had to find the in-hook flag already
  // cleared, or it would have aborted the process.
  EXPECT_EQ(inner_text, "second");
  EXPECT_EQ(outer, "first");
  EXPECT_EQ(count::get_count(), 0u);
}

TEST_F(Panics, ResumeUnwindKeepsThePayloadObjectAndRunsNoHook) {
  vela::AnyBox payload = vela::AnyBox::make<int>(42);
  // The address is taken before the box is moved away. Finding the same one after the catch shows
  // that the value was neither copied nor boxed again.
  const void* address = payload.data();
  auto r = vela::std::panic::catch_unwind(
      [&] { vela::std::panic::resume_unwind(static_cast<vela::AnyBox&&>(payload)); });
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(r.error().data(), address);
  EXPECT_EQ(*r.error().downcast_ref<int>(), 42);
  // resume_unwind does not go through panic_with_hook, so the recording hook must have seen
  // nothing.
  EXPECT_TRUE(hook.panics.empty());
  // An int payload has no text, so the placeholder stands in for it.
  EXPECT_EQ(vela::std::panicking::payload_as_str(vela::core::panic::AnyRef::of_box(r.error())),
            Str("Box<dyn Any>"));
}

TEST_F(Panics, TryCatchHandsThePayloadOver) {
  // The same object is passed to the body and to the catch callback, which lets each leave its
  // trace in it.
  struct Data {
    bool ran = false;
    std::string text;
  } data;
  // Without a panic the result is false and the callback must not run; if it does, the test fails.
  bool caught = vela::std::panicking::catch_unwind::try_catch(
      [](void* d) { static_cast<Data*>(d)->ran = true; }, &data,
      [](void*, vela::AnyBox*) { ADD_FAILURE(); });
  EXPECT_FALSE(caught);
  EXPECT_TRUE(data.ran);
  caught = vela::std::panicking::catch_unwind::try_catch(
      [](void*) { panicking::panic("boom", HERE); }, &data,
      [](void* d, vela::AnyBox* payload) {
        // The dereference relies on the payload being a Str, which holds because "boom" is static
        // text. An owned String would make the downcast yield null.
        Str s = *payload->downcast_ref<Str>();
        static_cast<Data*>(d)->text.assign(s.data(), s.len());
      });
  EXPECT_TRUE(caught);
  EXPECT_EQ(data.text, "boom");
}

TEST_F(Panics, BeginPanicCarriesAnyValue) {
  // The payload is the int itself, of the type the caller passed, and no message is formatted for
  // it.
  auto r = vela::std::panic::catch_unwind([] { vela::std::panicking::begin_panic(7, HERE); });
  ASSERT_TRUE(r.is_err());
  EXPECT_EQ(*r.error().downcast_ref<int>(), 7);
  ASSERT_EQ(hook.panics.size(), 1u);
  // The hook still runs for a payload that is not a string, and its text is then the placeholder.
  EXPECT_EQ(hook.panics[0].message, "Box<dyn Any>");
  EXPECT_EQ(panic_text([] { vela::std::panicking::EMPTY_PANIC("explicit panic"); }),
            "explicit panic");
}

TEST_F(Panics, MessagesOfTheEntryPoints) {
  // The panics are raised while the array is being initialized, each caught inside panic_text
  // before the next entry is evaluated. The loop at the end only compares strings.
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {panic_text([] { panicking::assert_failed(panicking::AssertKind::Eq, 1, 2, nullptr, HERE); }),
       "assertion `left == right` failed\n  left: 1\n right: 2"},
      {panic_text([] {
         // With a message given, its text follows "failed" after a colon, and the two operands
         // still come on their own lines.
         static constexpr Str pieces[] = {"values differ"};
         auto args = vela::core::fmt::Arguments::new_const(pieces);
         panicking::assert_failed(panicking::AssertKind::Ne, 3, 3, &args, HERE);
       }),
       "assertion `left != right` failed: values differ\n  left: 3\n right: 3"},
      {panic_text([] {
         // The right side is a pattern and not a value, so its text appears as written, without
         // quotes.
         panicking::assert_failed(panicking::AssertKind::Match, 5,
                                  panicking::assert_matches_failed::Pattern{"1..=3"}, nullptr,
                                  HERE);
       }),
       "assertion `left matches right` failed\n  left: 5\n right: 1..=3"},
      {panic_text([] { vela::core::option::unwrap_failed(HERE); }),
       "called `Option::unwrap()` on a `None` value"},
      {panic_text([] {
         // This string is destroyed by the unwind, before panic_text reads the payload, so the
         // message must not depend on the caller's buffer by then.
         std::string temporary = "expected a value";
         vela::core::option::expect_failed(Str(temporary.data(), temporary.size()), HERE);
       }),
       "expected a value"},
      {panic_text([] {
         // The error value is shown through its Debug form, after the fixed message and a colon.
         vela::core::result::unwrap_failed(vela::core::result::UNWRAP_MESSAGE,
                                           vela::core::fmt::DynDebug(42), HERE);
       }),
       "called `Result::unwrap()` on an `Err` value: 42"},
      {panic_text([] {
         // The argument's formatter writes nothing, and the expected text holds only the first
         // piece: const_panic_fmt drops "second" instead of joining the pieces.
         static constexpr Str pieces[] = {"first piece", "second"};
         int x = 1;
         vela::core::fmt::Argument args[] = {vela::core::fmt::Argument(
             &x, [](const void*, vela::core::fmt::Formatter&) { return vela::core::fmt::ok(); })};
         panicking::const_panic_fmt(vela::core::fmt::Arguments::new_v1(pieces, args), HERE);
       }),
       "first piece"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
}

TEST_F(Panics, UnwrapExpectAndAssertFrontEnd) {
  // One value of each kind covers both outcomes: the full option returns its 4, the empty one
  // panics with the fixed text or with the caller's own.
  vela::Option<int> some(4), none;
  EXPECT_EQ(some.unwrap(), 4);
  EXPECT_EQ(panic_text([&] { (void)none.unwrap(); }),
            "called `Option::unwrap()` on a `None` value");
  EXPECT_EQ(panic_text([&] { (void)none.expect("need it"); }), "need it");
  vela::Result<int, int> ok(vela::Ok(1)), err(vela::Err(-7));
  EXPECT_EQ(ok.unwrap(), 1);
  // The same err is used again by expect below, which still reports -7, so a failed unwrap must
  // leave the error readable.
  EXPECT_EQ(panic_text([&] { (void)err.unwrap(); }),
            "called `Result::unwrap()` on an `Err` value: -7");
  EXPECT_EQ(panic_text([&] { (void)err.expect("parse"); }), "parse: -7");
  int x = 2;
  VELA_ASSERT(x == 2);
  // The line check at the end of this test subtracts 4 from its own line number to reach this
  // statement, so adding or removing a line between the two breaks it. With x at 2 the condition
  // compares 3 with 4 and fails.
  EXPECT_EQ(panic_text([&] { VELA_ASSERT(x + 1 == 4); }), "assertion failed: x + 1 == 4");
  // The reported location is the caller's line.
  ASSERT_FALSE(hook.panics.empty());
  EXPECT_EQ(hook.panics.back().file, __FILE__);
  EXPECT_EQ(hook.panics.back().line, unsigned{__LINE__} - 4);
}

TEST_F(Panics, FixedMessageTable) {
  namespace pc = panicking::panic_const;
  // Pairs each function with its exact text, so a changed message or two swapped functions show up
  // as a mismatch.
  struct Case {
    void (*raise)(const Location&);
    const char* message;
  } cases[] = {
      {pc::panic_const_add_overflow, "attempt to add with overflow"},
      {pc::panic_const_sub_overflow, "attempt to subtract with overflow"},
      {pc::panic_const_mul_overflow, "attempt to multiply with overflow"},
      {pc::panic_const_div_overflow, "attempt to divide with overflow"},
      {pc::panic_const_rem_overflow, "attempt to calculate the remainder with overflow"},
      {pc::panic_const_neg_overflow, "attempt to negate with overflow"},
      {pc::panic_const_shr_overflow, "attempt to shift right with overflow"},
      {pc::panic_const_shl_overflow, "attempt to shift left with overflow"},
      {pc::panic_const_div_by_zero, "attempt to divide by zero"},
      {pc::panic_const_rem_by_zero, "attempt to calculate the remainder with a divisor of zero"},
      {pc::panic_const_coroutine_resumed, "coroutine resumed after completion"},
      {pc::panic_const_async_fn_resumed, "`async fn` resumed after completion"},
      {pc::panic_const_async_gen_fn_resumed, "`async gen fn` resumed after completion"},
      {pc::panic_const_gen_fn_none, "`gen fn` should just keep returning `None` after completion"},
      {pc::panic_const_coroutine_resumed_panic, "coroutine resumed after panicking"},
      {pc::panic_const_async_fn_resumed_panic, "`async fn` resumed after panicking"},
      {pc::panic_const_async_gen_fn_resumed_panic, "`async gen fn` resumed after panicking"},
      {pc::panic_const_gen_fn_none_panic,
       "`gen fn` should just keep returning `None` after panicking"},
      {pc::panic_const_coroutine_resumed_drop, "coroutine resumed after async drop"},
      {pc::panic_const_async_fn_resumed_drop, "`async fn` resumed after async drop"},
      {pc::panic_const_async_gen_fn_resumed_drop, "`async gen fn` resumed after async drop"},
      {pc::panic_const_gen_fn_none_drop, "`gen fn` resumed after async drop"},
  };
  for (const Case& c : cases) {
    // A function that returned without panicking would give "" here and fail the comparison.
    EXPECT_EQ(panic_text([&] { c.raise(HERE); }), c.message);
  }
}

TEST_F(Panics, HookRegistry) {
  // take_hook hands back the installed hook; the registry is then at its default.
  vela::std::panicking::Hook taken = vela::std::panicking::take_hook();
  EXPECT_FALSE(taken.is_default());
  // The registry is empty by now, yet take_hook wraps the default hook in a closure, so the caller
  // gets something callable and is_default is false.
  vela::std::panicking::Hook again = vela::std::panicking::take_hook();
  EXPECT_FALSE(again.is_default());  // the default hook, boxed
  // Reinstalling the taken hook makes the fixture record again. Its closure still points at the
  // fixture's member, so the next panic lands in hook.panics.
  vela::std::panicking::set_hook(static_cast<vela::std::panicking::Hook&&>(taken));
  (void)panic_text([] { panicking::panic("recorded", HERE); });
  ASSERT_EQ(hook.panics.size(), 1u);
  EXPECT_EQ(hook.panics[0].message, "recorded");
  EXPECT_TRUE(hook.panics[0].can_unwind);

  // Changing the hook while panicking is refused (here from a destructor during an unwind).
  std::string refused;
  // take_hook is called from a destructor during the unwind, when the thread's count is 1. It
  // panics in turn, and the inner catch keeps that panic from leaving the destructor.
  struct Refuse {
    std::string* text;
    ~Refuse() {
      *text = panic_text([] { (void)vela::std::panicking::take_hook(); });
    }
  };
  (void)panic_text([&] {
    Refuse r{&refused};
    panicking::panic("boom", HERE);
  });
  EXPECT_EQ(refused, "cannot modify the panic hook from a panicking thread");
}

// No panic is raised here, so the fixture and its hook are not needed.
TEST(PanicDisplay, LocationAndInfo) {
  EXPECT_EQ(display(Location{"src/a.vl", 12, 345}), "src/a.vl:12:345");
  EXPECT_EQ(display<vela::core::fmt::Debug>(Location{"src/a.vl", 12, 345}),
            "Location { file: \"src/a.vl\", line: 12, column: 345 }");
  static constexpr Str pieces[] = {"msg"};
  auto args = vela::core::fmt::Arguments::new_const(pieces);
  vela::core::panic::PanicInfo info(args, HERE, true, false);
  // The two flags passed to PanicInfo do not show in the display; only the location and the
  // message do.
  EXPECT_EQ(display(info), "panicked at src/lib.vl:10:20:\nmsg");
  Str text = "hello";
  int other = 3;
  EXPECT_EQ(display(vela::std::panic::PanicHookInfo(vela::core::panic::AnyRef::of(text), HERE, true,
                                                    false)),
            "panicked at src/lib.vl:10:20:\nhello");
  // An int payload has no text, so the output stops after the column, without the colon and
  // newline seen in the Str case.
  EXPECT_EQ(display(vela::std::panic::PanicHookInfo(vela::core::panic::AnyRef::of(other), HERE,
                                                    true, false)),
            "panicked at src/lib.vl:10:20");
}

TEST(PanicDisplay, LocationOrdering) {
  Location cases[] = {{"a", 9, 9}, {"ab", 1, 1}, {"ab", 2, 0}, {"ab", 2, 1}, {"b", 0, 0}};
  // Neighbours are compared in both directions, so that < and > have to agree. The bound i + 1
  // keeps the last pair inside the array.
  for (size_t i = 0; i + 1 < std::size(cases); ++i) {
    EXPECT_LT(cases[i], cases[i + 1]) << i;
    EXPECT_GT(cases[i + 1], cases[i]) << i;
  }
  EXPECT_EQ((Location{"a", 1, 2}), (Location{"a", 1, 2}));
}

}  // namespace
