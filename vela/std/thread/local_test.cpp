// LocalKey: one value per thread, made on first use, dropped at thread exit, and the errors
// of an access after destruction.
#include "vela/std/thread/local.h"

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "vela/format.h"
#include "vela/std/panic/catch_unwind.h"
#include "vela/std/panicking/payloads.h"

namespace {

std::string S(const vela::String& s) {
  return std::string(s.data(), s.len());
}

int made = 0;
int dropped = 0;

struct Counted {
  int value;
  explicit Counted(int v) : value(v) { ++made; }
  // Marks the source with -1, so objects left behind by a move do not count as drops.
  Counted(Counted&& o) noexcept : value(o.value) { o.value = -1; }
  Counted& operator=(Counted&& o) noexcept {
    value = o.value;
    o.value = -1;
    return *this;
  }
  ~Counted() {
    if (value != -1) ++dropped;
  }
};

VELA_THREAD_LOCAL(Counted, COUNTED, 40);
VELA_THREAD_LOCAL(vela::u32, PLAIN, 7);

std::string outcome_of_late_access;

// Registered before COUNTED in a thread, so it is dropped after it and sees it destroyed.
struct ProbesAfterDestruction {
  // Cleared in a moved-from object, so only the stored value probes in its destructor.
  bool live = true;
  ProbesAfterDestruction() = default;
  ProbesAfterDestruction(ProbesAfterDestruction&& o) noexcept : live(o.live) { o.live = false; }
  ~ProbesAfterDestruction() {
    if (!live) return;
    // Both access forms are tried on the destroyed value: try_with must return the error, and with
    // must panic. The panic is caught here so that it does not leave the destructor.
    auto r = COUNTED.try_with([](Counted& c) { return c.value; });
    auto e = r.is_err() ? S(vela::format("{} / {:?}", r.error(), r.error())) : "ok";
    auto p = vela::std::panic::catch_unwind([] { COUNTED.with([](Counted&) {}); });
    outcome_of_late_access =
        e + " / " +
        (p.is_err() ? std::string(vela::std::panicking::payload_as_str(
                                      vela::core::panic::AnyRef::of_box(p.error()))
                                      .data())
                    : "no panic");
  }
};
VELA_THREAD_LOCAL(ProbesAfterDestruction, PROBE);

TEST(LocalKey, OneValuePerThreadDroppedAtExit) {
  made = dropped = 0;
  // Adds 2 to the initial 40, so the 42 below shows that the second access reached the same value.
  COUNTED.with([](Counted& c) { c.value += 2; });
  EXPECT_EQ(COUNTED.with([](Counted& c) { return c.value; }), 42);
  std::thread other([] {
    EXPECT_EQ(COUNTED.with([](Counted& c) { return c.value; }), 40);  // its own, fresh
    PLAIN.with([](vela::u32& v) { v = 9; });
  });
  other.join();
  EXPECT_EQ(made, 2);
  EXPECT_EQ(dropped, 1);  // the other thread's value; this thread's is alive
  // The other thread set its own copy to 9, so this thread's still starts at 7.
  EXPECT_EQ(PLAIN.with([](vela::u32 v) { return v; }), 7u);
  EXPECT_TRUE(PLAIN.try_with([](vela::u32&) {}).is_ok());
}

TEST(LocalKey, AccessDuringOrAfterDestructionFails) {
  outcome_of_late_access.clear();
  std::thread t([] {
    // Swapping these two accesses would drop PROBE first, and it would find COUNTED alive and
    // record "ok / no panic".
    PROBE.with([](ProbesAfterDestruction&) {});
    COUNTED.with([](Counted&) {});
  });
  // The probe writes the string while the thread exits, so it may be read only after the join.
  t.join();
  EXPECT_EQ(outcome_of_late_access,
            "already destroyed / AccessError / cannot access a Thread Local Storage value during "
            "or after destruction: AccessError");
}

// The first access panics inside the initializer and must leave the storage unmade, so that the
// second access calls make again and gets 5.
TEST(LocalKey, PanickingInitializerLeavesTheValueUnmade) {
  static int attempts = 0;
  struct Flaky {
    int v;
    static Flaky make() {
      if (++attempts == 1) vela::core::panicking::panic("first attempt fails");
      return Flaky{5};
    }
  };
  struct Key {
    static Flaky* get() {
      static thread_local constinit vela::std::sys::thread_local_::Storage<Flaky> s;
      return s.get_or_init([] { return Flaky::make(); });
    }
  };
  // Static, so the lambdas below can name it without a capture.
  static constexpr vela::std::thread::LocalKey<Flaky> FLAKY{&Key::get};
  EXPECT_TRUE(vela::std::panic::catch_unwind([] { FLAKY.with([](Flaky&) {}); }).is_err());
  EXPECT_EQ(FLAKY.with([](Flaky& f) { return f.v; }), 5);
}

}  // namespace
