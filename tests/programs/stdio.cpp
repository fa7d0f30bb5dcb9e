// Whole-process behaviour of the standard streams, started through the runtime entry so that
// exit runs the runtime's cleanup. argv[1] picks the scenario.
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "vela/print.h"
#include "vela/std/io/stdio.h"
#include "vela/std/panic/catch_unwind.h"
#include "vela/std/process/exit.h"
#include "vela/std/rt/rt.h"

namespace {

namespace io = vela::std::io;
namespace stdio = vela::std::io::stdio;
using vela::Str;

// Counts the thread-local destructor registrations the library makes, passing each on to the
// C library.
std::atomic<int> registrations{0};

}  // namespace

// C linkage and a place outside the anonymous namespace keep this name visible to the dynamic
// linker, so calls bound to it elsewhere in the process can land here first.
extern "C" int __cxa_thread_atexit_impl(void (*dtor)(void*), void* obj, void* dso) {
  using Fn = int (*)(void (*)(void*), void*, void*);
  // RTLD_NEXT searches past this program for the C library's definition; a default lookup could
  // find this same function and recurse without end. The static does the lookup once.
  static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "__cxa_thread_atexit_impl"));
  registrations.fetch_add(1);
  return real(dtor, obj, dso);
}

namespace {

// Raw text on descriptor 2, past every stream object.
void report(const std::string& s) {
  (void)!::write(2, s.data(), s.size());
}

// A poisoned lock still yields its guard through the error, so the text can be read after a panic,
// as capture_panic does. The copy is made while the guard is held.
std::string sink_text(const stdio::LocalStream& sink) {
  auto locked = sink->lock();
  auto guard = locked.is_ok() ? std::move(*locked) : std::move(locked).error().into_inner();
  return std::string(reinterpret_cast<const char*>(guard->data()), guard->len());
}

struct PrintsWhileFormatted {};
struct PanicsWhileFormatted {};

}  // namespace

namespace vela::core::fmt {
template <>
struct Display<PrintsWhileFormatted> {
  static Result fmt(const PrintsWhileFormatted&, Formatter& f) {
    // Re-enters the print path on the same thread while the outer print is still formatting its
    // arguments.
    vela::print("b");
    // Adds no text of its own, so a "b" in the output can come only from the nested print.
    return f.write_str("");
  }
};
template <>
struct Display<PanicsWhileFormatted> {
  static Result fmt(const PanicsWhileFormatted&, Formatter&) {
    vela::core::panicking::panic("display broke");
  }
};
}  // namespace vela::core::fmt

namespace {

int closed_stdout() {
  ::close(1);
  // Descriptor 1 is closed here, inside the scenario, because the runtime entry reopens closed
  // standard descriptors on the null device at startup.
  vela::println("lost {}", 1);
  vela::print("also lost");
  // 1500 one-byte slices exceed the 1024 that Linux takes in one writev, so a reported 1500 means
  // the whole request was counted.
  std::vector<io::IoSlice> many(1500, io::IoSlice("z", 1));
  auto n = io::stdout().write_vectored(vela::Slice<io::IoSlice>(many.data(), many.size()));
  auto flushed = io::stdout().flush();
  report("closed stdout: write_vectored " + std::to_string(*n) + ", flush " +
         (flushed.is_ok() ? "ok" : "failed") + "\n");
  return 0;
}

int closed_stdin() {
  ::close(0);
  vela::String line;
  auto n = io::stdin().read_line(line);
  vela::u8 buf[4];
  auto exact = io::stdin().read_exact(vela::MutSlice<vela::u8>(buf, 4));
  // Asks for zero bytes on the same closed descriptor, to set against the four-byte request above.
  auto empty = io::stdin().read_exact(vela::MutSlice<vela::u8>(buf, 0));
  vela::Vec<vela::u8> all;
  auto rest = io::stdin().read_to_end(all);
  vela::println("read_line: {}", *n);
  vela::println("read_exact: {:?}", exact);
  vela::println("read_exact of nothing: {:?}", empty);
  vela::println("read_to_end: {}", *rest);
  return 0;
}

int stdin_lines() {
  for (;;) {
    // A fresh prefix each round shows whether read_line appends to the string and what it leaves
    // there after an error.
    vela::String line = vela::String::from("old:");
    auto n = io::stdin().read_line(line);
    // Ok with 0 is the one way out of the loop; after an error the next line is still tried.
    if (n.is_ok() && *n == 0) break;
    if (n.is_ok())
      vela::println("ok {} {:?}", *n, line.as_str());
    else
      vela::println("err {:?} {:?}", n.error().kind(), line.as_str());
  }
  return 0;
}

int lines_iterator() {
  auto lines = io::stdin().lines();
  while (true) {
    auto l = lines.next();
    if (l.is_none()) break;
    if (l->is_ok())
      vela::println("[{}]", (**l).as_str());
    else
      vela::println("error {}", l->error());
  }
  return 0;
}

int capture() {
  stdio::LocalStream sink = stdio::LocalStream::make();
  // The sink gets a clone, so this function keeps a handle to read from once the capture is
  // removed.
  auto previous = stdio::set_output_capture(vela::Some(sink.clone()));
  vela::println("captured {}", PrintsWhileFormatted{});
  vela::eprintln("error text captured too");
  // A panic report of a capturing thread goes into the sink as well.
  (void)vela::std::panic::catch_unwind(
      [] { vela::core::panicking::panic("reported in the sink"); });
  // Ends the capture before the results are printed; otherwise they would go into the sink being
  // examined.
  auto mine = stdio::set_output_capture(vela::None);
  vela::println("previous: {}, returned: {}", previous.is_some(), mine.is_some());
  std::string got = sink_text(sink);
  vela::println("sink starts: {:?}", Str(got.data(), got.find("\nthread '")));
  vela::println("report in sink: {}", got.find("panicked at") != std::string::npos &&
                                          got.find("reported in the sink\n") != std::string::npos);
  return 0;
}

int capture_panic() {
  stdio::LocalStream sink = stdio::LocalStream::make();
  (void)stdio::set_output_capture(vela::Some(sink.clone()));
  auto r = vela::std::panic::catch_unwind([] { vela::println("a {}", PanicsWhileFormatted{}); });
  // The sink is back in place, poisoned, and still collects the thread's prints.
  vela::println("after");
  (void)stdio::set_output_capture(vela::None);
  // The temporary string from sink_text lives until this whole statement ends, which keeps the Str
  // pointing into it valid while println runs.
  vela::println("caught: {}, poisoned: {}, sink: {:?}", r.is_err(), sink->is_poisoned(),
                Str(sink_text(sink).c_str()));
  return 0;
}

int nested_order() {
  vela::println("a {} c", PrintsWhileFormatted{});
  // A thread holding the lock may still print.
  auto lock = io::stdout().lock();
  (void)lock.write_all(vela::Str("held ").as_bytes());
  // Takes the standard output lock again on the thread that already holds it; a lock that is not
  // re-entrant would hang here.
  vela::println("and printed");
  return 0;
}

int exit_flush() {
  // Without a newline the text can sit in the line buffer, so it depends on the runtime's cleanup
  // after the return to reach the descriptor.
  vela::print("no newline at exit");
  return 0;
}

int process_exit() {
  vela::print("via process::exit");
  // Leaves without returning through entry, so the flush has to come from the exit path itself;
  // status 3 tells this apart from a normal return.
  vela::std::process::exit(3);
}

int exit_locked() {
  vela::print("stays in the buffer");
  // The detached thread refers to this local, but its last use is the store that ends the wait
  // below, so the frame may go away afterwards.
  std::atomic<bool> locked{false};
  std::thread holder([&] {
    auto lock = io::stdout().lock();
    locked.store(true);
    // Never leaving this loop keeps the lock held, so the cleanup at exit meets a lock it cannot
    // get.
    for (;;) pause();
  });
  // Joining would wait forever, and destroying a std::thread that is still joinable terminates the
  // process.
  holder.detach();
  while (!locked.load()) sched_yield();
  return 0;
}

int print_failure() {
  int p[2];
  if (::pipe(p) != 0) return 2;
  ::close(p[0]);
  ::dup2(p[1], 1);
  // With the read end closed first, the write fails instead of resting in the pipe's buffer;
  // SIGPIPE must be ignored for that to show as an error and not a kill.
  vela::println("into a pipe nobody reads");
  return 0;
}

int no_slot_without_capture() {
  std::thread t([] {
    // The counter covers the whole process, so the scenario compares differences, on a new thread
    // while the main thread just waits in join.
    int before = registrations.load();
    auto none = stdio::set_output_capture(vela::None);
    int after_clear = registrations.load();
    stdio::LocalStream sink = stdio::LocalStream::make();
    (void)stdio::set_output_capture(vela::Some(std::move(sink)));
    int after_install = registrations.load();
    report("clear: " + std::string(none.is_none() ? "none" : "some") + ", registrations " +
           std::to_string(after_clear - before) + "; install: registrations " +
           (after_install > after_clear ? "more" : "none") + ", used " +
           (stdio::OUTPUT_CAPTURE_USED.load(vela::Ordering::Relaxed) ? "true" : "false") + "\n");
  });
  t.join();
  return 0;
}

int debug_handles() {
  vela::println("{:?} {:?} {:?}", io::stdin(), io::stdout(), io::stderr());
  auto in = io::stdin().lock();
  auto err = io::stderr().lock();
  vela::String out = vela::format("{:?} {:?}", in, err);
  vela::println("{}", out.as_str());
  {
    auto o = io::stdout().lock();
    // Formats the lock into a string first, then writes that string through the same held lock.
    vela::String s = vela::format("{:?}", o);
    (void)o.write_all(s.as_bytes());
  }
  vela::println("");
  return 0;
}

int one_write() {
  using Plan = int (*)(const char*);
  using Calls = unsigned long (*)(const char*);
  auto plan = reinterpret_cast<Plan>(dlsym(RTLD_DEFAULT, "vela_fault_plan"));
  auto calls = reinterpret_cast<Calls>(dlsym(RTLD_DEFAULT, "vela_fault_calls"));
  // The two functions are looked up at run time, so the program still starts without the shim and
  // ends with status 2.
  if (!plan || !calls) {
    report("the fault shim is not loaded\n");
    return 2;
  }
  (void)plan("write@1=pass");
  vela::print("a");
  vela::print("b\n");
  // The count is read while the message is being built, before report makes its own write call. A
  // count of 1 means "a" and "b\n" went out together.
  report("writes to descriptor 1: " + std::to_string(calls("write")) + "\n");
  return 0;
}

// io::copy from standard input to standard output: the bytes standard input has buffered go
// first, standard output's line buffer is flushed first, and the rest moves between the
// descriptors.
int copy_through() {
  auto in = io::stdin().lock();
  vela::String first;
  (void)in.read_line(first);
  vela::print("got {}", first.as_str());
  // Has no newline, so it may still be buffered when the copy starts; unless flushed first it
  // would land after the copied bytes.
  vela::print("rest: ");
  auto out = io::stdout().lock();
  auto n = io::copy(in, out);
  // Leaves out the line read above: for the input "a\nbcd", read_line takes "a\n" and the copy
  // reports 3.
  report("copied " + (n.is_ok() ? std::to_string(*n) : std::string("nothing")) + "\n");
  return 0;
}

struct Scenario {
  const char* name;
  int (*run)();
};
const Scenario SCENARIOS[] = {
    {"closed_stdout", closed_stdout},
    {"closed_stdin", closed_stdin},
    {"stdin_lines", stdin_lines},
    {"lines_iterator", lines_iterator},
    {"capture", capture},
    {"capture_panic", capture_panic},
    {"nested_order", nested_order},
    {"exit_flush", exit_flush},
    {"process_exit", process_exit},
    {"exit_locked", exit_locked},
    {"print_failure", print_failure},
    {"no_slot_without_capture", no_slot_without_capture},
    {"debug_handles", debug_handles},
    {"one_write", one_write},
    {"copy_through", copy_through},
};

// A global because entry takes no arguments; main must set it before lang_start calls entry.
const char* chosen = "";

// The chosen scenario's return value is passed back to the runtime as the exit status, and an
// unknown name gives 2.
int entry() {
  for (const Scenario& s : SCENARIOS)
    if (strcmp(s.name, chosen) == 0) return s.run();
  report(std::string("unknown scenario ") + chosen + "\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) chosen = argv[1];
  return vela::std::rt::lang_start(&entry, argc, argv);
}
