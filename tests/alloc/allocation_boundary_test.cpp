// The allocation entry points and growth rule, observed at the C library boundary: the
// program interposes malloc and friends and prints each call it receives.
#include <gtest/gtest.h>
#include <signal.h>

#include "tests/harness/harness.h"

namespace {

// Under sanitizers their runtime owns the C allocator, so the program cannot stand between the
// library and malloc.
#if defined(VELA_SANITIZED)
#define SKIP_UNDER_SANITIZERS() GTEST_SKIP() << "the sanitizer runtime replaces the C allocator"
#else
#define SKIP_UNDER_SANITIZERS() (void)0
#endif

TEST(AllocationBoundary, SelectionRuleForAllocAndZeroedAlloc) {
  SKIP_UNDER_SANITIZERS();
  auto o = vela::test::run("alloc_trace", {"select"});
  ASSERT_TRUE(o.exited_with(0)) << vela::test::describe(o);
  EXPECT_EQ(o.out,
            // 8 bytes, alignment 16: smaller than its alignment, so posix_memalign.
            "posix_memalign(16, 8)\nfree\nposix_memalign(16, 8)\nfree\nzeroed=1\n"
            // 64 bytes, alignment 32: over the malloc guarantee.
            "posix_memalign(32, 64)\nfree\nposix_memalign(32, 64)\nfree\nzeroed=1\n"
            // 64 bytes, alignment 4: plain malloc, calloc(size, 1) when zeroed.
            "malloc(64)\nfree\ncalloc(64, 1)\nfree\nzeroed=1\n"
            "malloc(16)\nfree\ncalloc(16, 1)\nfree\nzeroed=1\n"
            // Alignment below 8 is raised to 8 for posix_memalign.
            "posix_memalign(8, 3)\nfree\nposix_memalign(8, 3)\nfree\nzeroed=1\n");
}

TEST(AllocationBoundary, Reallocation) {
  SKIP_UNDER_SANITIZERS();
  auto o = vela::test::run("alloc_trace", {"realloc"});
  ASSERT_TRUE(o.exited_with(0)) << vela::test::describe(o);
  EXPECT_EQ(o.out,
            // 64 bytes at alignment 32 shrunk to 16: a new aligned block, 16 bytes copied.
            "posix_memalign(32, 16)\nfree\naligned=1 copied=1 moved=1\n"
            "realloc(100)\n"
            // The fallback allocates its new block by the selection rule.
            "malloc(200)\nfree\nfallback_kept=1\n");
}

TEST(AllocationBoundary, GrowthFromEmptyAndDoubling) {
  SKIP_UNDER_SANITIZERS();
  auto o = vela::test::run("alloc_trace", {"grow"});
  ASSERT_TRUE(o.exited_with(0)) << vela::test::describe(o);
  EXPECT_EQ(o.out,
            "malloc(8)\nbytes cap=8\n"
            "malloc(64)\ne16 cap=4\n"
            "malloc(2000)\ne2000 cap=1\n"
            "realloc(16)\nninth cap=16\n"
            "realloc(110)\nreserve cap=110\n");
}

TEST(AllocationBoundary, AllocationFailureMessageAndAbort) {
  SKIP_UNDER_SANITIZERS();
  auto o = vela::test::run("alloc_trace", {"oom", "--fail", "1048576"});
  EXPECT_TRUE(o.killed_by(SIGABRT)) << vela::test::describe(o);
  EXPECT_EQ(o.err, "memory allocation of 1048576 bytes failed\n");
  EXPECT_EQ(o.out, "");

  // A hook that returns: the library prints nothing and still aborts.
  o = vela::test::run("alloc_trace", {"oom", "--fail", "1048576", "--hook"});
  EXPECT_TRUE(o.killed_by(SIGABRT)) << vela::test::describe(o);
  EXPECT_EQ(o.err, "");
}

}  // namespace
