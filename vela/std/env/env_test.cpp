// Environment variables, PATH-like lists and the process directories.
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/io/test_util.h"
#include "vela/core/str/validations.h"
#include "vela/format.h"
#include "vela/std/env/env.h"
#include "vela/std/sys/env/unix.h"

namespace {

namespace env = vela::std::env;
using vela::std::ffi::OsStr;
using vela::test::io::debug;
using vela::test::io::display;
using vela::test::io::os;
using vela::test::io::panic_message;
using vela::test::io::TempDir;
using vela::test::io::text;

// Follows one variable through its states. Empty and unset differ: after setting "" var still
// succeeds with empty text, and only removal leads to NotPresent.
TEST(Env, VarSetAndRemove) {
  env::set_var("VELA_TEST_VAR", "value");
  EXPECT_EQ(text(*env::var_os("VELA_TEST_VAR")), "value");
  EXPECT_EQ(text(*env::var("VELA_TEST_VAR")), "value");
  // Asks the C library's own getenv, which shows that set_var changes the real process environment
  // and not a private table. The std::string operand makes this compare contents; two char
  // pointers would compare addresses.
  EXPECT_EQ(getenv("VELA_TEST_VAR"), std::string("value"));
  env::set_var("VELA_TEST_VAR", "");
  EXPECT_EQ(text(*env::var("VELA_TEST_VAR")), "");
  env::remove_var("VELA_TEST_VAR");
  EXPECT_TRUE(env::var_os("VELA_TEST_VAR").is_none());
  auto missing = env::var("VELA_TEST_VAR");
  ASSERT_TRUE(missing.is_err());
  EXPECT_TRUE(missing.error().is_not_present());
  EXPECT_EQ(display(missing.error()), "environment variable not found");
  EXPECT_EQ(debug(missing.error()), "NotPresent");
  // A key with a NUL names no variable, even when the part before it does.
  env::set_var("VELA_TEST_A", "1");
  // The explicit length 13 covers the 11 bytes of VELA_TEST_A, the NUL and the B. Without it the
  // string would stop at the NUL and name the variable that was just set.
  EXPECT_TRUE(env::var_os(os(std::string("VELA_TEST_A\0B", 13))).is_none());
  EXPECT_TRUE(env::var(os(std::string("VELA_TEST_A\0B", 13))).error().is_not_present());
  // Removing what is not there is fine.
  env::remove_var("VELA_TEST_NEVER_SET");
}

TEST(Env, NotUnicodeKeepsTheValue) {
  // The literal is split after \xff because a hexadecimal escape swallows every hex digit after
  // it, and b is one.
  env::set_var("VELA_TEST_BYTES", os("a\xff"
                                     "b"));
  auto v = env::var("VELA_TEST_BYTES");
  ASSERT_TRUE(v.is_err());
  ASSERT_NE(v.error().not_unicode_value(), nullptr);
  EXPECT_EQ(text(*v.error().not_unicode_value()),
            "a\xff"
            "b");
  EXPECT_EQ(display(v.error()), "environment variable was not valid unicode: \"a\\xFFb\"");
  EXPECT_EQ(debug(v.error()), "NotUnicode(\"a\\xFFb\")");
  EXPECT_EQ(text(*env::var_os("VELA_TEST_BYTES")),
            "a\xff"
            "b");
  // The text iterator panics on reaching it.
  std::string msg = panic_message([] {
    for (const env::Var& var : env::vars()) (void)var;
  });
  // The iterator unwraps into_string, whose error is the OsString itself, so this message quotes
  // the bytes. The Debug form below unwraps from_utf8, so its message carries the validation error
  // instead.
  EXPECT_EQ(msg, "called `Result::unwrap()` on an `Err` value: \"a\\xFFb\"");
  // So does the Debug form of the text snapshot.
  EXPECT_EQ(panic_message([] { (void)vela::format("{:?}", env::vars()); }),
            "called `Result::unwrap()` on an `Err` value: " +
                debug(vela::core::str::from_utf8(vela::Str("a\xff"
                                                           "b")
                                                     .as_bytes())
                          .error()));
  // Later tests in this process walk env::vars() too and would panic on reaching this value.
  env::remove_var("VELA_TEST_BYTES");
}

TEST(Env, SettingErrors) {
  namespace sys = vela::std::sys::env::unix;
  // Two kinds of failure share the kind InvalidInput: a NUL in the key or value has a message of
  // its own, while an empty key or one with '=' reports EINVAL, which is 22 on Linux.
  struct {
    std::string key, value, error;
  } cases[] = {
      {std::string("K\0", 2), "v", "file name contained an unexpected NUL byte"},
      {"K", std::string("v\0w", 3), "file name contained an unexpected NUL byte"},
      {"A=B", "v", "Invalid argument (os error 22)"},
      {"", "v", "Invalid argument (os error 22)"},
  };
  for (const auto& c : cases) {
    // Goes to the sys layer directly because env::set_var turns the io::Error into a panic, which
    // would hide its kind.
    auto r = sys::setenv(os(c.key), os(c.value));
    ASSERT_TRUE(r.is_err()) << c.key;
    EXPECT_EQ(r.error().kind(), vela::std::io::ErrorKind::InvalidInput);
    EXPECT_EQ(display(r.error()), c.error);
  }
  EXPECT_EQ(display(sys::unsetenv("A=B").error()), "Invalid argument (os error 22)");
  // Key and value appear in their Debug form, hence the quotes inside the backticks.
  EXPECT_EQ(panic_message([] { env::set_var("A=B", "v"); }),
            "failed to set environment variable `\"A=B\"` to `\"v\"`: Invalid argument (os error "
            "22)");
  EXPECT_EQ(panic_message([] { env::remove_var(""); }),
            "failed to remove environment variable `\"\"`: Invalid argument (os error 22)");
}

TEST(Env, EntryParsing) {
  // The rows expect a leading '=' to belong to the key, and the next '=' to end it: "=x=1" gives
  // "=x" and "1", "==" gives "=" and an empty value, and a lone "=" is no variable. Later signs
  // stay in the value, as in "K=V=W".
  struct {
    std::string entry;
    const char *key, *value;  // null: not a variable
  } cases[] = {
      {"=x=1", "=x", "1"},
      {"E=", "E", ""},
      {"K=V=W", "K", "V=W"},
      {"==", "=", ""},
      {"noequals", nullptr, nullptr},
      {"", nullptr, nullptr},
      {"=", nullptr, nullptr},
      {"A=1", "A", "1"},
  };
  for (const auto& c : cases) {
    auto p = vela::std::sys::env::unix::parse(
        vela::Slice<vela::u8>(reinterpret_cast<const vela::u8*>(c.entry.data()), c.entry.size()));
    if (c.key == nullptr) {
      EXPECT_TRUE(p.is_none()) << c.entry;
      continue;
    }
    ASSERT_TRUE(p.is_some()) << c.entry;
    EXPECT_EQ(text(p->key), c.key);
    EXPECT_EQ(text(p->value), c.value);
  }
}

// A snapshot keeps the values of the moment it was taken, so the later change to "2" must not show
// in it.
TEST(Env, VarsSnapshot) {
  env::set_var("VELA_TEST_SNAP", "1");
  env::VarsOs all = env::vars_os();
  env::set_var("VELA_TEST_SNAP", "2");
  bool found = false;
  // len() is the distance between the two ends and shrinks as entries are taken, so the total is
  // saved before the loop.
  vela::usize n = all.len();
  vela::usize count = 0;
  for (const env::VarOs& v : all) {
    ++count;
    if (text(v.key) == "VELA_TEST_SNAP") {
      found = true;
      EXPECT_EQ(text(v.value), "1");
    }
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(count, n);
  // The second set_var replaced a value and added no name, so this snapshot also starts with n
  // entries and one next_back leaves n - 1.
  env::Vars text_vars = env::vars();
  auto last = text_vars.next_back();
  ASSERT_TRUE(last.is_some());
  EXPECT_EQ(text_vars.len(), n - 1);
}

TEST(Env, SplitAndJoinPaths) {
  // A value with k separators has k + 1 pieces: "a::b:" holds three colons and gives four.
  struct {
    std::string value;
    std::vector<std::string> parts;
  } cases[] = {
      {"a::b:", {"a", "", "b", ""}},
      {"", {""}},
      {"/usr/bin:/bin", {"/usr/bin", "/bin"}},
      {":", {"", ""}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> got;
    for (const vela::std::path::PathBuf& p : env::split_paths(os(c.value))) got.push_back(text(p));
    EXPECT_EQ(got, c.parts) << c.value;
  }
  // The empty middle entry adds no bytes of its own, only its separator, which is why two colons
  // meet in the result.
  const char* dirs[] = {"/usr/bin", "", "rel"};
  auto joined = env::join_paths(dirs);
  ASSERT_TRUE(joined.is_ok());
  EXPECT_EQ(text(*joined), "/usr/bin::rel");
  // Joined as it is, "a:b" would come back from split_paths as two entries, so join_paths refuses
  // it.
  const char* bad[] = {"/usr/bin", "a:b"};
  auto err = env::join_paths(bad);
  ASSERT_TRUE(err.is_err());
  EXPECT_EQ(display(err.error()), "path segment contains separator `:`");
  // Splitting a joined list gives the pieces back.
  std::vector<std::string> back;
  // SplitPaths holds a view of the bytes, so joined has to stay alive and unchanged during this
  // loop.
  for (const auto& p : env::split_paths(*joined)) back.push_back(text(p));
  EXPECT_EQ(back, (std::vector<std::string>{"/usr/bin", "", "rel"}));
}

TEST(Env, HomeAndTempDir) {
  const passwd* pw = getpwuid(getuid());
  ASSERT_NE(pw, nullptr);
  // Copied at once, since getpwuid returns a pointer to static storage that later lookups may
  // overwrite.
  std::string from_db = pw->pw_dir;
  env::set_var("HOME", "/home/somebody");
  EXPECT_EQ(text(*env::home_dir()), "/home/somebody");
  // An empty HOME counts as unset: the password database answers.
  env::set_var("HOME", "");
  EXPECT_EQ(text(*env::home_dir()), from_db);
  env::remove_var("HOME");
  EXPECT_EQ(text(*env::home_dir()), from_db);

  env::set_var("TMPDIR", "/var/scratch");
  EXPECT_EQ(text(env::temp_dir()), "/var/scratch");
  // Set but empty is taken as it is.
  env::set_var("TMPDIR", "");
  EXPECT_EQ(text(env::temp_dir()), "");
  env::remove_var("TMPDIR");
  EXPECT_EQ(text(env::temp_dir()), "/tmp");
}

TEST(Env, CurrentDirLongerThanTheFirstBuffer) {
  TempDir dir;
  char start[4096];
  // The working directory belongs to the whole process; it is saved here and put back below for
  // the tests that follow.
  ASSERT_NE(getcwd(start, sizeof start), nullptr);
  std::string deep = dir.path();
  // Each round adds 61 bytes, a slash and 60 letters, so from a short start the path ends between
  // 1101 and 1161 bytes. That is more than twice the initial 512-byte buffer, yet below the
  // 4096-byte limit of a single chdir. Directories are made one level at a time because mkdir
  // creates no parents.
  while (deep.size() <= 1100) {
    deep += "/" + std::string(60, 'd');
    ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
  }
  ASSERT_TRUE(env::set_current_dir(deep.c_str()).is_ok());
  auto cwd = env::current_dir();
  ASSERT_TRUE(cwd.is_ok());
  // The kernel reports the directory with symbolic links resolved, so this equality needs a
  // TempDir path without any.
  EXPECT_EQ(text(*cwd), deep);
  EXPECT_GT(cwd->capacity(), 511u);
  ASSERT_TRUE(env::set_current_dir(start).is_ok());
  // A failed change must leave the current directory alone, which the last check confirms.
  auto missing = env::set_current_dir(dir.file("none").c_str());
  EXPECT_EQ(missing.error().kind(), vela::std::io::ErrorKind::NotFound);
  EXPECT_EQ(text(*env::current_dir()), start);
}

TEST(Env, CurrentExe) {
  char buf[4096];
  // readlink writes no terminating NUL, so the expected string is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
  ASSERT_GT(n, 0);
  auto exe = env::current_exe();
  ASSERT_TRUE(exe.is_ok());
  EXPECT_EQ(text(*exe), std::string(buf, static_cast<size_t>(n)));
}

// Writers set variables to values made of one repeated letter while readers read them, take
// snapshots and read the C environment through the library's other entry points. A torn
// value would mix letters or lengths; a crash would end the test.
TEST(Env, ConcurrentSetAndRead) {
  // kReaders must match the number of reader threads started below. Were it larger, the writers
  // would wait forever for the missing one, and the readers would wait forever for the writers.
  constexpr int kWriters = 3, kReaders = 3, kRounds = 1500;
  std::atomic<int> writers_done{0}, readers_started{0};
  std::atomic<long> torn{0}, reads{0};
  // The first letter fixes the length: "a", "bb", "ccc" and so on up to 26 times z. A mix of two
  // values therefore fails either on a foreign letter or on the size, as "cc" does. The empty test
  // comes first because v[0] is read after it.
  auto uniform = [](const std::string& v) {
    return !v.empty() && v.find_first_not_of(v[0]) == std::string::npos &&
           v.size() == static_cast<size_t>(1 + (v[0] - 'a'));
  };
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w) {
    // w is captured by value because the loop changes it while threads start. The other captures
    // are references, valid because the threads are joined before the locals go away.
    threads.emplace_back([&, w] {
      std::string key = "VELA_CONC_" + std::to_string(w);
      // The writers start once every reader runs, so the two overlap however the machine
      // schedules the threads.
      while (readers_started.load() < kReaders) std::this_thread::yield();
      for (int i = 0; i < kRounds; ++i) {
        char c = static_cast<char>('a' + (i % 26));
        env::set_var(os(key), os(std::string(static_cast<size_t>(1 + (c - 'a')), c)));
        // Adding a variable in round 3 and removing it in round 7, and so on, changes the number
        // of entries while readers walk them; replacing values alone would not.
        if (i % 7 == 0) env::remove_var(os("VELA_CONC_EXTRA_" + std::to_string(w)));
        if (i % 7 == 3) env::set_var(os("VELA_CONC_EXTRA_" + std::to_string(w)), "x");
      }
      ++writers_done;
    });
  }
  threads.emplace_back([&] {
    ++readers_started;
    // The body runs before the condition is tested, so every reader makes at least one pass even
    // if the writers finish first.
    do {
      for (int w = 0; w < kWriters; ++w) {
        auto v = env::var(os("VELA_CONC_" + std::to_string(w)));
        // Before a writer's first round the variable may not exist yet; that error is not a torn
        // value.
        if (v.is_ok() && !uniform(text(*v))) ++torn;
        ++reads;
      }
    } while (writers_done.load() < kWriters);
  });
  threads.emplace_back([&] {
    ++readers_started;
    do {
      for (const env::Var& v : env::vars()) {
        std::string k = text(v.key);
        // rfind with position 0 tests for the prefix. The EXTRA variables are skipped because
        // their value "x" breaks the length rule, which would demand 24 letters.
        if (k.rfind("VELA_CONC_", 0) == 0 && k.find("EXTRA") == std::string::npos &&
            !uniform(text(v.value)))
          ++torn;
      }
      ++reads;
    } while (writers_done.load() < kWriters);
  });
  threads.emplace_back([&] {
    // The C environment read by the library's own users of it.
    ++readers_started;
    // The results are dropped: this thread only has to survive the writers' changes.
    do {
      (void)env::temp_dir();
      (void)env::home_dir();
      (void)env::vars_os();
      ++reads;
    } while (writers_done.load() < kWriters);
  });
  for (auto& t : threads) t.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_GT(reads.load(), 0);
  // Each key has a single writer, so its last round decides the value: i is 1499, 1499 % 26 is 17,
  // and the variable ends as 18 times the letter r.
  for (int w = 0; w < kWriters; ++w) {
    EXPECT_EQ(text(*env::var(os("VELA_CONC_" + std::to_string(w)))),
              std::string(1 + (kRounds - 1) % 26, static_cast<char>('a' + (kRounds - 1) % 26)));
  }
}

}  // namespace
