// The arguments and the environment table of a whole process (tp_env).
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/harness/harness.h"

namespace {

using vela::test::Outcome;

// The program's own path counts as an argument, so the four in `l.args` make "5 arguments".
// Iteration prints the path, "args" and "ok", then panics on the byte 0xFF, so "never" is not
// printed even though the raw list shows it.
TEST(EnvProcess, ANonUtf8ArgumentPanicsOnlyWhenReached) {
  vela::test::Launch l;
  l.program = "env";
  l.args = {"args", "ok", "bad \xff", "never"};
  Outcome o = vela::test::run(l);
  std::string exe = vela::test::program_path("env");
  EXPECT_EQ(o.out, "ArgsOs { inner: [\"" + exe +
                       "\", \"args\", \"ok\", \"bad \\xFF\", \"never\"] }\n"
                       "5 arguments\n"
                       "arg: " +
                       exe +
                       "\n"
                       "arg: args\n"
                       "arg: ok\n");
  ASSERT_TRUE(o.exited_with(101)) << vela::test::describe(o);
  EXPECT_NE(o.err.find("called `Result::unwrap()` on an `Err` value: \"bad \\xFF\"\n"),
            std::string::npos)
      << o.err;

  // Only the arguments change; the program name in `l` is kept. From the back, "last" comes out
  // first and the bad argument panics next.
  l.args = {"args_back", "bad \xff", "last"};
  o = vela::test::run(l);
  EXPECT_EQ(o.out, "from the back: last\n");
  ASSERT_TRUE(o.exited_with(101)) << vela::test::describe(o);
  EXPECT_NE(o.err.find("`Err` value: \"bad \\xFF\"\n"), std::string::npos) << o.err;
}

// A leading '=' belongs to the name, so the separator is looked for after the first byte. A later
// '=' stays in the value: K pairs with "V=W".
TEST(EnvProcess, EntryParsingOfTheTable) {
  Outcome o = vela::test::run("env", {"environ"});
  ASSERT_TRUE(o.exited_with(0)) << vela::test::describe(o);
  EXPECT_EQ(o.out,
            "VarsOs { inner: [(\"=x\", \"1\"), (\"E\", \"\"), (\"K\", \"V=W\"), (\"=\", \"\")] }\n"
            "Vars { inner: [(\"=x\", \"1\"), (\"E\", \"\"), (\"K\", \"V=W\"), (\"=\", \"\")] }\n"
            "K: V=W\n");
}

TEST(EnvProcess, CurrentExeWithoutProc) {
  if (getuid() != 0) GTEST_SKIP() << "hiding /proc needs root";
  vela::test::Launch l;
  l.program = "env";
  l.args = {"no_proc"};
  // The leak checker reads /proc at exit; there is none to read here.
  l.env["ASAN_OPTIONS"] = "detect_leaks=0";
  Outcome o = vela::test::run(l);
  // Status 77 means the scenario could not run, with the reason on stdout. Test it before the
  // assertion below, which would report it as a failure.
  if (o.exited_with(77)) GTEST_SKIP() << o.out;
  ASSERT_TRUE(o.exited_with(0)) << vela::test::describe(o);
  EXPECT_EQ(o.out,
            "Error { kind: Uncategorized, message: \"no /proc/self/exe available. Is /proc "
            "mounted?\" }\n");
}

}  // namespace
