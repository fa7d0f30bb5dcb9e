// The parallel command runner: every command's status and output, never more than K running.
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness/harness.h"
#include "tests/io/test_util.h"

namespace {

// Runs the vela_parallel example as a child process and checks its exit status and output. One
// test feeds it commands on standard input with a limit of 2, the other passes 0 and expects a
// refusal. Overlapping commands may finish in any order, so output lines are sorted before
// comparison, and the limit is checked through counts the commands write to a temporary directory.
std::vector<std::string> sorted_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST(ParallelExample, RunsEveryCommandAtMostKAtATime) {
  std::string tool = std::string(VELA_TEST_PROGRAM_DIR) + "/../examples/vela_parallel";
  if (access(tool.c_str(), X_OK) != 0) GTEST_SKIP() << "examples are not built";
  vela::test::io::TempDir dir;
  // Must exist before the runner starts: each counted command makes a subdirectory here named
  // after its shell's pid, and if that mkdir fails no count is written.
  ASSERT_EQ(mkdir(dir.file("running").c_str(), 0755), 0);
  // Each counted command notes how many are running while it is, itself included.
  const std::string counted = "mkdir " + dir.file("running") + "/$$ && ls " + dir.file("running") +
                              " | wc -l >> " + dir.file("counts") + "; sleep 0.05; rmdir " +
                              dir.file("running") + "/$$";
  std::string input;
  for (int i = 0; i < 6; ++i) input += counted + "\n";
  // The blank line takes no number: after the six counted commands, echo is 7, exit 3 is 8 and
  // printf is 9.
  input += "echo out; echo err >&2\nexit 3\n\nprintf last\n";
  vela::test::Launch l;
  l.program = tool;
  l.args = {"2"};
  l.stdin_data = input;
  auto o = vela::test::run(l);
  ASSERT_TRUE(o.exited_with(1)) << vela::test::describe(o);  // one command failed
  std::vector<std::string> expected;
  for (int i = 1; i <= 6; ++i)
    expected.push_back("[" + std::to_string(i) + "] exit status: 0: " + counted);
  expected.push_back("[7] exit status: 0: echo out; echo err >&2");
  expected.push_back("[8] exit status: 3: exit 3");
  expected.push_back("[9] exit status: 0: printf last");
  expected.push_back("last");
  expected.push_back("out");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sorted_lines(o.out), expected);
  EXPECT_EQ(o.err, "err\n");
  std::ifstream counts(dir.file("counts"));
  int n = 0, seen = 0;
  while (counts >> n) {
    ++seen;
    EXPECT_LE(n, 2);
  }
  // Without this check a missing or empty counts file would pass, since the loop above would
  // compare nothing.
  EXPECT_EQ(seen, 6);
}

TEST(ParallelExample, RefusesABadK) {
  std::string tool = std::string(VELA_TEST_PROGRAM_DIR) + "/../examples/vela_parallel";
  if (access(tool.c_str(), X_OK) != 0) GTEST_SKIP() << "examples are not built";
  vela::test::Launch l;
  l.program = tool;
  l.args = {"0"};
  auto o = vela::test::run(l);
  EXPECT_TRUE(o.exited_with(2));
  EXPECT_EQ(o.err, "parallel: K must be a positive number\n");
}

}  // namespace
