// Whole-process behaviour of the arguments and the environment table, started through the
// runtime entry. argv[1] picks the scenario.
#include <errno.h>
#include <sched.h>
#include <string.h>
#include <sys/mount.h>

#include "vela/print.h"
#include "vela/std/env/env.h"
#include "vela/std/rt/rt.h"

extern "C" char** environ;

namespace {

namespace env = vela::std::env;

const char* scenario = "";

int run() {
  if (strcmp(scenario, "args") == 0) {
    vela::println("{:?}", env::args_os());
    vela::println("{} arguments", env::args().len());
    // Each text argument is handed out before the next is converted.
    for (const vela::String& a : env::args()) vela::println("arg: {}", a.as_str());
    return 0;
  }
  if (strcmp(scenario, "args_back") == 0) {
    env::Args args = env::args();
    for (;;) {
      vela::Option<vela::String> a = args.next_back();
      if (a.is_none()) break;
      vela::println("from the back: {}", a->as_str());
    }
    return 0;
  }
  if (strcmp(scenario, "environ") == 0) {
    // Entries the C library would never make through setenv, placed straight in the table.
    static char e1[] = "=x=1", e2[] = "noequals", e3[] = "", e4[] = "E=", e5[] = "K=V=W",
                e6[] = "==", e7[] = "=";
    static char* table[] = {e1, e2, e3, e4, e5, e6, e7, nullptr};
    environ = table;
    vela::println("{:?}", env::vars_os());
    vela::println("{:?}", env::vars());
    vela::println("K: {}", env::var("K")->as_str());
    return 0;
  }
  if (strcmp(scenario, "no_proc") == 0) {
    // /proc hidden under an empty tmpfs in a mount namespace of our own.
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", "/proc", "tmpfs", 0, "size=4k") != 0) {
      vela::println("skip: {}", strerror(errno));
      return 77;
    }
    auto exe = env::current_exe();
    vela::println("{:?}", exe.error());
    return 0;
  }
  vela::println("unknown scenario");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) scenario = argv[1];
  return vela::std::rt::lang_start(run, argc, argv);
}
