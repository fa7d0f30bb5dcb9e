/*
 * Checks ownership by counting destructor runs. Counted::drops is static and shared by the tests,
 * so each resets it before use and compares it once an inner scope or a consuming call has ended
 * an owner's life.
 */
#include "vela/alloc/boxed/any_box.h"

#include <gtest/gtest.h>

#include "vela/alloc/boxed/box_fn.h"
#include "vela/alloc/sync/arc.h"

namespace {

using vela::AnyBox;
using vela::Box;

struct Counted {
  static inline int drops = 0;
  int v = 7;
  // Temporaries and moved-from instances count too, not just the value in the box.
  ~Counted() { ++drops; }
};

TEST(AnyBox, DowncastAndDropOnce) {
  Counted::drops = 0;
  {
    AnyBox b = AnyBox::make<Counted>();
    EXPECT_EQ(b.vtable()->size, sizeof(Counted));
    EXPECT_EQ(b.vtable()->align, alignof(Counted));
    EXPECT_TRUE(b.is<Counted>());
    EXPECT_FALSE(b.is<int>());
    EXPECT_EQ(b.downcast_ref<int>(), nullptr);
    EXPECT_EQ(b.downcast_ref<Counted>()->v, 7);
    EXPECT_TRUE(b.downcast<int>().is_none());  // a failed downcast keeps the value
    auto typed = b.downcast<Counted>();
    ASSERT_TRUE(typed.is_some());
    // The pointer went from b to typed, so b has nothing left to destroy and the one drop comes
    // when typed leaves scope.
    EXPECT_EQ(Counted::drops, 0);
  }
  EXPECT_EQ(Counted::drops, 1);
  {
    AnyBox b = AnyBox::from(Box<Counted>::make());
    AnyBox moved = std::move(b);
  }
  EXPECT_EQ(Counted::drops, 2);
}

TEST(Arc, LastOwnerDrops) {
  Counted::drops = 0;
  {
    auto a = vela::Arc<Counted>::make();
    auto b = a.clone();
    EXPECT_EQ(a.strong_count(), 2u);
    EXPECT_TRUE(vela::Arc<Counted>::ptr_eq(a, b));
    { auto c = std::move(b); }
    // c took over b's share and released it at its closing brace; a still holds the value.
    EXPECT_EQ(Counted::drops, 0);
    EXPECT_EQ(a.strong_count(), 1u);
  }
  EXPECT_EQ(Counted::drops, 1);
}

TEST(Callable, TableLayoutAndCalls) {
  int calls = 0;
  auto f = [&calls](int x) { return x + ++calls; };
  auto ref = vela::FnRef<int(int)>::of(f);
  // calls goes from 0 to 1 before the addition, giving 10 + 1.
  EXPECT_EQ(ref(10), 11);
  EXPECT_EQ(ref.vtable->size, sizeof(f));
  EXPECT_EQ(ref.vtable->align, alignof(decltype(f)));
  // The table is exactly six words: drop, size, align and the three calls.
  EXPECT_EQ(sizeof(vela::FnVTable<int(int)>), 6 * sizeof(void*));

  Counted::drops = 0;
  auto once = vela::BoxFnOnce<int()>::make([c = Counted{}] { return c.v; });
  int before = Counted::drops;  // the temporary moved into the box
  EXPECT_EQ(std::move(once).call_once(), 7);
  EXPECT_EQ(Counted::drops, before + 1);  // consumed by the call
  {
    auto unused = vela::BoxFnOnce<int()>::make([c = Counted{}] { return c.v; });
    // Read after make, so the drop of the temporary closure is already in the baseline.
    before = Counted::drops;
  }
  EXPECT_EQ(Counted::drops, before + 1);  // dropped without being called
}

}  // namespace
