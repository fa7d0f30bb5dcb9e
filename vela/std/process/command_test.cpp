// Building commands: the queries, the environment rules (PATH, removals with and without a
// clear), the NUL placeholder, and both Debug forms.
#include "vela/std/process/command.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/io/test_util.h"

namespace {

using vela::Slice;
using vela::u8;
using vela::std::ffi::OsStr;
using vela::std::process::Command;
using vela::std::process::Stdio;
using vela::test::io::debug;
using vela::test::io::display;
using vela::test::io::TempDir;

// Takes the length separately because the test data holds NUL bytes, where a conversion from a C
// string would stop: "a\0b" with length 3 keeps all three bytes.
OsStr bytes(const char* p, size_t n) {
  return OsStr::from_encoded_bytes_unchecked(Slice<u8>(reinterpret_cast<const u8*>(p), n));
}

std::string str(OsStr s) {
  return std::string(reinterpret_cast<const char*>(s.data()), s.len());
}

// The explicit changes as "K=V" and "K" (a removal), in order.
std::vector<std::string> envs(const Command& c) {
  std::vector<std::string> out;
  for (auto e : c.get_envs())
    out.push_back(str(e.key) + (e.value.is_some() ? "=" + str(*e.value) : ""));
  return out;
}

std::vector<std::string> args(const Command& c) {
  std::vector<std::string> out;
  for (OsStr a : c.get_args()) out.push_back(str(a));
  return out;
}

TEST(Command, DebugLineIsShellLike) {
  Command ls("ls");
  // The removal of B is added after A and sorts after it, yet the line shows -u B before A="1".
  ls.arg("-l").current_dir("/tmp").env("A", "1").env_remove("B");
  EXPECT_EQ(debug(ls), R"(cd "/tmp" && env -u B A="1" "ls" "-l")");

  // When argument 0 differs from the program, the program is shown in brackets and the new name
  // follows it.
  Command renamed("ls");
  renamed.arg0("list");
  EXPECT_EQ(debug(renamed), R"(["ls"] "list")");

  Command cleared("prog");
  // The clear prints as -i. X is set after it, so removing X erases the entry and leaves no -u X
  // behind; only Y remains. Quotes inside a value or an argument come out with a backslash.
  cleared.env_clear().env("X", "a b\n").env_remove("X").env("Y", "\"q\"").arg("it's");
  EXPECT_EQ(debug(cleared), R"(env -i Y="\"q\"" "prog" "it\'s")");

  // Names lose their invalid bytes; values and arguments keep them escaped.
  Command odd("p");
  // The bytes 0xFF and 0xFE never occur in UTF-8. In the name the bad byte turns into U+FFFD,
  // whose encoding is EF BF BD. The escape in the value has upper-case hex digits and the one in
  // the argument lower-case, so the two parts of the expected text differ in case.
  odd.env(bytes("N\xff", 2), bytes("v\xff", 2)).env_remove("R").arg(bytes("\xfe", 1));
  EXPECT_EQ(debug(odd), "env -u R N\xEF\xBF\xBD=\"v\\xFF\" \"p\" \"\\xfe\"");
}

TEST(Command, DebugAlternateIsTheStruct) {
  // Settings that were never made have no line in the struct form, while create_pidfd is printed
  // even when false. The args list starts with argument 0, so it is not empty for a command
  // without arguments.
  Command plain("ls");
  EXPECT_EQ(vela::test::io::text(vela::format("{:#?}", plain)),
            "Command {\n"
            "    program: \"ls\",\n"
            "    args: [\n"
            "        \"ls\",\n"
            "    ],\n"
            "    create_pidfd: false,\n"
            "}");
  Command full("ls");
  vela::u32 groups[] = {4, 5};
  // Stdin is the one stream not set here, and it is missing from the expected text. A process
  // group of 0 is a value that was set, so its line does appear.
  full.arg("-l")
      .env("A", "1")
      .current_dir("/tmp")
      .uid(5)
      .gid(6)
      .groups(Slice<vela::u32>(groups, 2))
      .stdout(Stdio::piped())
      .stderr(Stdio::null())
      .process_group(0)
      .create_pidfd(true);
  EXPECT_EQ(vela::test::io::text(vela::format("{:#?}", full)),
            "Command {\n"
            "    program: \"ls\",\n"
            "    args: [\n"
            "        \"ls\",\n"
            "        \"-l\",\n"
            "    ],\n"
            "    env: CommandEnv {\n"
            "        clear: false,\n"
            "        vars: {\n"
            "            \"A\": Some(\n"
            "                \"1\",\n"
            "            ),\n"
            "        },\n"
            "    },\n"
            "    cwd: \"/tmp\",\n"
            "    uid: 5,\n"
            "    gid: 6,\n"
            "    groups: [\n"
            "        4,\n"
            "        5,\n"
            "    ],\n"
            "    stdout: MakePipe,\n"
            "    stderr: Null,\n"
            "    pgroup: 0,\n"
            "    create_pidfd: true,\n"
            "}");
}

TEST(Command, EnvironmentChangesAndThePathRule) {
  struct Case {
    const char* name;
    void (*build)(Command&);
    std::vector<std::string> envs;
    // Expected true only when a set or a removal names PATH exactly; a clear alone leaves it
    // false.
    bool saw_path;
    // Also true after a clear, which takes away the inherited PATH without naming it.
    bool changed_path;
  };
  // A removal without a clear must stay in the list, because it is what hides the inherited
  // variable from the child. After a clear nothing is inherited, so the removal simply deletes the
  // entry. Names are case-sensitive and ordered by byte, with upper case first: b, B, a come back
  // as B, a, b.
  const Case cases[] = {
      {"PATH set", [](Command& c) { c.env("PATH", "/x"); }, {"PATH=/x"}, true, true},
      {"Path is another variable",
       [](Command& c) { c.env("Path", "/x"); },
       {"Path=/x"},
       false,
       false},
      {"PATH removed", [](Command& c) { c.env_remove("PATH"); }, {"PATH"}, true, true},
      {"cleared", [](Command& c) { c.env("A", "1").env_clear(); }, {}, false, true},
      {"removal kept without a clear",
       [](Command& c) { c.env("A", "1").env_remove("A"); },
       {"A"},
       false,
       false},
      {"removal deletes after a clear",
       [](Command& c) { c.env_clear().env("A", "1").env_remove("A").env("B", "2"); },
       {"B=2"},
       false,
       true},
      {"key order",
       [](Command& c) { c.env("b", "1").env("B", "2").env("a", "3"); },
       {"B=2", "a=3", "b=1"},
       false,
       false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Command c("prog");
    k.build(c);
    EXPECT_EQ(envs(c), k.envs);
    EXPECT_EQ(c.as_inner().env().saw_path(), k.saw_path);
    EXPECT_EQ(c.as_inner().env().have_changed_path(), k.changed_path);
  }
}

TEST(Command, QueriesAndProgramKinds) {
  using vela::std::sys::process::unix::ProgramKind;
  Command c("/bin/ls");
  // Renaming argument 0 must leave the queries alone: get_program still gives the path, and
  // get_args has two elements, without the name.
  c.args({"-l", "-a"}).arg0("lister").current_dir("/tmp");
  EXPECT_EQ(str(c.get_program()), "/bin/ls");
  EXPECT_EQ(args(c), (std::vector<std::string>{"-l", "-a"}));
  EXPECT_EQ(c.get_args().len(), 2u);
  ASSERT_TRUE(c.get_current_dir().is_some());
  EXPECT_EQ(str(c.get_current_dir()->as_os_str()), "/tmp");
  EXPECT_TRUE(Command("x").get_current_dir().is_none());
  // The slash decides the kind: a leading one makes the program Absolute, one further on makes it
  // Relative, and none means a PATH lookup, which includes the empty name.
  EXPECT_EQ(c.as_inner().get_program_kind(), ProgramKind::Absolute);
  EXPECT_EQ(Command("bin/ls").as_inner().get_program_kind(), ProgramKind::Relative);
  EXPECT_EQ(Command("ls").as_inner().get_program_kind(), ProgramKind::PathLookup);
  EXPECT_EQ(Command("").as_inner().get_program_kind(), ProgramKind::PathLookup);
  // A root directory brings "/" as the working directory, unless one is set.
  EXPECT_EQ(str(Command("x").chroot("/r").get_current_dir()->as_os_str()), "/");
  // A directory set before the chroot is kept, not overwritten with "/". The temporary command
  // lives to the end of the full expression, and str has copied the text by then.
  EXPECT_EQ(str(Command("x").current_dir("/w").chroot("/r").get_current_dir()->as_os_str()), "/w");
}

TEST(Command, NulBytesFailAtSpawnWithoutStartingAnything) {
  TempDir dir;
  // Running touch would create this file, so its absence afterwards shows that no child got as far
  // as the program.
  const std::string made = dir.file("made");
  struct Case {
    const char* name;
    void (*spoil)(Command&);
  };
  const Case cases[] = {
      {"argument", [](Command& c) { c.arg(bytes("a\0b", 3)); }},
      {"directory", [](Command& c) { c.current_dir(vela::std::path::Path(bytes("/t\0", 3))); }},
      {"environment value", [](Command& c) { c.env("K", bytes("v\0", 2)); }},
      {"environment key", [](Command& c) { c.env(bytes("K\0", 2), "v"); }},
      {"argument 0", [](Command& c) { c.arg0(bytes("\0", 1)); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Command c("touch");
    c.arg(vela::Str(made.data(), made.size()));
    k.spoil(c);
    // One command goes through spawn, status and output in turn, so the error has to be reported
    // at every start and not just the first. exec is not in the loop; if it succeeded, it would
    // replace the test process.
    for (int op = 0; op < 3; ++op) {
      vela::std::io::Error e = op == 0   ? c.spawn().error()
                               : op == 1 ? c.status().error()
                                         : c.output().error();
      EXPECT_EQ(e.kind(), vela::std::io::ErrorKind::InvalidInput);
      EXPECT_EQ(display(e), "nul byte found in provided data");
    }
    struct stat st;
    // stat returns 0 only if the file exists, so any other result is the wanted one.
    EXPECT_NE(stat(made.c_str(), &st), 0) << "the program ran";
  }
  Command shown("touch");
  // The placeholder takes the place of the bad argument alone; the argument before it is
  // unchanged.
  shown.arg("x").arg(bytes("a\0b", 3));
  EXPECT_EQ(args(shown), (std::vector<std::string>{"x", "<string-with-nul>"}));
  // The constructor accepts a bad program name as well, and the error waits until spawn.
  Command program(bytes("to\0uch", 6));
  EXPECT_EQ(str(program.get_program()), "<string-with-nul>");
  EXPECT_EQ(display(program.spawn().error()), "nul byte found in provided data");
}

}  // namespace
