// The line-counting example over standard input, byte for byte.
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/harness/harness.h"

namespace {

TEST(CountExample, CountsLinesWordsAndBytesOfStandardInput) {
  std::string tool = std::string(VELA_TEST_PROGRAM_DIR) + "/../examples/vela_count";
  if (access(tool.c_str(), X_OK) != 0) GTEST_SKIP() << "examples are not built";
  vela::test::Launch l;
  l.program = tool;
  l.args = {"--longest"};
  // Bytes that are not UTF-8 are counted like any others; the last line has no newline.
  l.stdin_data = "one two\nthree  four five\n\xFF bytes\nno end";
  vela::test::Outcome o = vela::test::run(l);
  ASSERT_TRUE(o.exited_with(0)) << vela::test::describe(o);
  EXPECT_EQ(o.out, "       3       9      39\nlongest line: 16 bytes (line 2)\n");
}

}  // namespace
