// Whole-process behaviour of backtraces: capture under the environment's rules, the live
// backtrace of a panic report in short and full form, and the lazy loading of the
// symbolization libraries. argv[1] picks the scenario.
#include <stdio.h>
#include <string.h>

#include <string>

#include "vela/print.h"
#include "vela/std/backtrace/backtrace.h"
#include "vela/std/panic/catch_unwind.h"
#include "vela/std/rt/rt.h"
#include "vela/std/sys/backtrace/markers.h"

namespace {

const char* scenario = "";
const char* argument = "";

// Whether /proc/self/maps shows a mapping of `name`.
bool mapped(const char* name) {
  FILE* f = fopen("/proc/self/maps", "r");
  if (f == nullptr) return false;
  char line[4096];
  bool found = false;
  while (fgets(line, sizeof line, f) != nullptr)
    if (strstr(line, name) != nullptr) found = true;
  fclose(f);
  return found;
}

[[gnu::noinline]] void bt_leaf_panics() {
  vela::core::panicking::panic("leaf");
  __asm__ volatile("");
}

// main -> bt_outer -> end marker -> bt_hidden_one [-> bt_hidden_two] -> begin marker ->
// bt_inner -> panic: the hidden functions form a group between two shown ones.
[[gnu::noinline]] void bt_inner() {
  bt_leaf_panics();
  __asm__ volatile("");
}
[[gnu::noinline]] void bt_hidden_two() {
  auto inner = [] { bt_inner(); };
  vela::std::sys::backtrace::__vela_begin_short_backtrace(inner);
  __asm__ volatile("");
}
[[gnu::noinline]] void bt_hidden_one(void*) {
  if (strcmp(argument, "two") == 0) {
    bt_hidden_two();
  } else {
    auto inner = [] { bt_inner(); };
    vela::std::sys::backtrace::__vela_begin_short_backtrace(inner);
  }
  __asm__ volatile("");
}
[[gnu::noinline]] void bt_outer() {
  vela::std::sys::backtrace::__vela_end_short_backtrace(&bt_hidden_one, nullptr);
  __asm__ volatile("");
}

[[gnu::noinline]] void bt_capture_here() {
  vela::Backtrace bt = vela::Backtrace::capture();
  vela::println("{}", bt);
  __asm__ volatile("");
}

int run() {
  std::string s = scenario;
  if (s == "capture") {
    // Prints the status the environment chose, then the force-captured status.
    vela::Backtrace bt = vela::Backtrace::capture();
    vela::Backtrace forced = vela::Backtrace::force_capture();
    vela::println("capture: {}", bt.status() == vela::std::backtrace::BacktraceStatus::Captured
                                     ? "captured"
                                     : "disabled");
    vela::println(
        "force_capture: {}",
        forced.status() == vela::std::backtrace::BacktraceStatus::Captured ? "captured" : "other");
    if (bt.status() != vela::std::backtrace::BacktraceStatus::Captured) vela::println("{}", bt);
    return 0;
  }
  if (s == "print") {
    bt_capture_here();
    return 0;
  }
  if (s == "lazy-load") {
    // The symbolization libraries appear in the process only once a backtrace is printed.
    bool before = mapped("libdw");
    vela::Backtrace bt = vela::Backtrace::force_capture();
    bool after_capture = mapped("libdw");
    vela::String text = vela::format("{}", bt);
    bool after_print = mapped("libdw");
    vela::println("before={} after_capture={} after_print={} printed={}", before, after_capture,
                  after_print, !text.is_empty());
    return 0;
  }
  if (s == "nested") {
    bt_outer();
    return 0;
  }
  if (s == "trace-panic") {
    // A panic that escapes a step of the walk must not unwind through the unwinder.
    vela::std::backtrace::trace_unsynchronized([](const vela::std::backtrace::Frame&) -> bool {
      vela::core::panicking::panic("inside the walk");
    });
    return 0;
  }
  if (s == "panic") {
    bt_leaf_panics();
    return 0;
  }
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) scenario = argv[1];
  if (argc > 2) argument = argv[2];
  return vela::std::rt::lang_start(run, argc, argv);
}
