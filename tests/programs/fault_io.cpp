// Drives the library's read and write loops, buffered streams and io::copy over real pipes and
// files while the preloaded fault shim (tests/fault/shim.c) makes the underlying calls fail on
// a schedule. Each scenario prints one line per check: the bytes arrived exactly once and in
// order ("intact"), or the error was reported and what arrived is an exact prefix.
//
//   LD_PRELOAD=libvela_fault.so tp_fault_io SCENARIO
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/fault/shim_control.h"
#include "tests/io/fd_file.h"
#include "vela/format.h"
#include "vela/print.h"
#include "vela/std/io/buffered/buffered.h"
#include "vela/std/io/copy.h"
#include "vela/std/io/pipe.h"
#include "vela/std/io/write_fmt.h"
#include "vela/std/panic/catch_unwind.h"
#include "vela/std/panicking/hook.h"
#include "vela/std/panicking/payloads.h"

namespace {

namespace io = vela::std::io;
using vela::test::io::FdFile;
using vela::test::io::pattern;
using vela::test::io::slurp;

using vela::test::fault::fault_calls;
using vela::test::fault::fault_clear;
using vela::test::fault::fault_injected;
using vela::test::fault::plan;

std::string dir;
std::string path(const char* name) {
  return dir + "/" + name;
}

// Copies the Debug text into an owned string. Callers take c_str() of the temporary inside a
// printf call, where it lives until the call has finished.
std::string kind_name(const io::Error& e) {
  vela::String s = vela::format("{:?}", e.kind());
  return std::string(s.data(), s.len());
}

// A borrowed view: the string must outlive the slice and must not be changed while it is in use.
vela::Slice<vela::u8> bytes(const std::string& s) {
  return vela::Slice<vela::u8>(reinterpret_cast<const vela::u8*>(s.data()), s.size());
}

// "intact", or what went wrong with the bytes.
std::string verdict(const std::string& got, const std::string& want) {
  // Comparing whole contents catches lost, repeated and reordered bytes alike. The two sizes tell
  // these apart: fewer bytes than wanted points to loss, equal sizes to wrong content or order.
  if (got == want) return "intact";
  return "CORRUPT (" + std::to_string(got.size()) + " of " + std::to_string(want.size()) + ")";
}
std::string prefix_verdict(const std::string& got, const std::string& want) {
  // The length test comes first because extra bytes at the end are corruption too. An empty result
  // passes as a prefix of 0 bytes.
  if (got.size() <= want.size() && want.compare(0, got.size(), got) == 0)
    return "prefix of " + std::to_string(got.size()) + " bytes";
  return "CORRUPT";
}

// Reads everything from a pipe's read end with plain reads, on its own thread.
struct Drain {
  std::string got;
  std::thread thread;
  // The thread stores its result through this, so the object must stay where it is, and got may be
  // read only after join.
  explicit Drain(int fd) {
    thread = std::thread([this, fd] { got = vela::test::io::read_all_and_close(fd); });
  }
  // Returns once the pipe has reached its end, so every write end must be closed before this is
  // called.
  std::string join() {
    thread.join();
    return got;
  }
};

// Writes `data` into a pipe's write end with plain writes, on its own thread.
struct Feed {
  std::thread thread;
  // The thread keeps a reference to data, which must therefore outlive join. It takes over fd and
  // closes it, which is what gives the reader its end of file.
  Feed(int fd, const std::string& data) {
    thread = std::thread([fd, &data] { vela::test::io::write_all_and_close(fd, data); });
  }
  void join() { thread.join(); }
};

void read_to_end() {
  // At 1 MiB the data is larger than a pipe holds by default, so feeding and reading have to run
  // at the same time.
  const std::string data = pattern(1 << 20);
  for (const char* steps : {"cycle:eintr,short,pass", "short*3,eagain"}) {
    auto p = io::pipe();
    int rfd = p->reader.as_raw_fd();
    Feed feed(std::move(p->writer).into_owned().into_raw_fd(), data);
    plan("read@" + std::to_string(rfd) + "=" + steps);
    vela::Vec<vela::u8> v;
    auto n = p->reader.read_to_end(v);
    // Cleared before any output or checking, so that only the call under test meets the schedule.
    fault_clear();
    std::string got(reinterpret_cast<const char*>(v.data()), v.len());
    if (n.is_ok())
      printf("read_to_end %s: %zu bytes %s\n", steps, *n, verdict(got, data).c_str());
    else
      printf("read_to_end %s: %s, %s\n", steps, kind_name(n.error()).c_str(),
             prefix_verdict(got, data).c_str());
    { io::PipeReader done = std::move(p->reader); }
    // The reader is closed just above because, after an error, the feeder may be blocked on a full
    // pipe. With no read end left its write fails, the thread ends, and this join can return.
    feed.join();
  }
}

void read_exact() {
  const std::string data = pattern(100000);
  vela::test::io::spit(path("in"), data);
  for (const char* steps : {"cycle:short:7,eintr", "short:10*3,eio"}) {
    FdFile f = FdFile::read_only(path("in"));
    plan("read@" + std::to_string(f.raw()) + "=" + steps);
    std::string got(data.size(), '\0');
    auto r =
        f.read_exact(vela::MutSlice<vela::u8>(reinterpret_cast<vela::u8*>(got.data()), got.size()));
    fault_clear();
    // In the failing schedule three reads of 10 bytes come before the error, so only the first 30
    // bytes of got are compared. The rest is still the zero fill from its construction.
    if (r.is_ok())
      printf("read_exact %s: %s\n", steps, verdict(got, data).c_str());
    else
      printf("read_exact %s: %s, %s\n", steps, kind_name(r.error()).c_str(),
             prefix_verdict(got.substr(0, 30), data).c_str());
  }
}

void write_all() {
  const std::string data = pattern(1 << 20);
  {
    auto p = io::pipe();
    // Reading must already be under way, or write_all would block for good once the pipe is full.
    Drain drain(std::move(p->reader).into_owned().into_raw_fd());
    plan("write@" + std::to_string(p->writer.as_raw_fd()) + "=cycle:eintr,short,pass,short:100");
    auto r = p->writer.write_all(bytes(data));
    fault_clear();
    { io::PipeWriter done = std::move(p->writer); }
    // The writer was closed in the block above; otherwise drain.join() would wait forever for the
    // end of the pipe.
    printf("write_all pipe: %s, %s\n", r.is_ok() ? "ok" : kind_name(r.error()).c_str(),
           verdict(drain.join(), data).c_str());
  }
  {
    FdFile f = FdFile::create(path("out"));
    plan("write@" + std::to_string(f.raw()) + "=short*5,enospc");
    auto r = f.write_all(bytes(data));
    fault_clear();
    printf("write_all file: %s, %s\n", r.is_ok() ? "ok" : kind_name(r.error()).c_str(),
           prefix_verdict(slurp(path("out")), data).c_str());
  }
}

void write_all_vectored() {
  const std::string data = pattern(300000);
  // Slices of 0 to 600 bytes over the data.
  auto slices = [&] {
    std::vector<io::IoSlice> out;
    // Lengths run 0, 37, 74 and so on to 592, then wrap to 28. Since 601 is prime, 601 slices take
    // each length from 0 to 600 once and cover 180300 bytes, so the data holds a full round, empty
    // slices included. The last slice is cut to what is left.
    size_t at = 0, len = 0;
    while (at < data.size()) {
      size_t n = std::min(len % 601, data.size() - at);
      out.push_back(io::IoSlice(data.data() + at, n));
      at += n;
      len += 37;
    }
    return out;
  };
  for (const char* steps : {"cycle:short:3,eintr,pass,short:1000", "short*4,enospc"}) {
    FdFile f = FdFile::create(path("vout"));
    plan("writev@" + std::to_string(f.raw()) + "=" + steps);
    // The call gets a mutable view of the slices, so each schedule starts from a newly built list.
    std::vector<io::IoSlice> list = slices();
    auto r = f.write_all_vectored(vela::MutSlice<io::IoSlice>(list.data(), list.size()));
    fault_clear();
    if (r.is_ok())
      printf("write_all_vectored %s: %s\n", steps, verdict(slurp(path("vout")), data).c_str());
    else
      printf("write_all_vectored %s: %s, %s\n", steps, kind_name(r.error()).c_str(),
             prefix_verdict(slurp(path("vout")), data).c_str());
  }
}

// The text must match, byte for byte, what the writer scenarios produce with their own format
// strings, because it is what their files are compared with.
std::string numbered_lines(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "line " + std::to_string(i) + " of the text\n";
  return s;
}

void bufwriter() {
  const std::string want = numbered_lines(20000);
  {
    io::BufWriter<FdFile> w(FdFile::create(path("bw")));
    plan("write@" + std::to_string(w.get_ref().raw()) + "=cycle:short:100,eintr,pass");
    bool ok = true;
    for (int i = 0; i < 20000; ++i) ok &= vela::writeln(w, "line {} of the text", i).is_ok();
    // The writer is still alive when the file is read back, so without this flush the tail of the
    // text would be missing from it.
    ok &= w.flush().is_ok();
    fault_clear();
    printf("bufwriter: %s, %s\n", ok ? "ok" : "failed", verdict(slurp(path("bw")), want).c_str());
  }
  {
    // Out of space in the middle of a flush: the error is reported, the unwritten bytes stay
    // buffered, and a later flush writes exactly them.
    io::BufWriter<FdFile> w(FdFile::create(path("bw2")));
    const std::string chunk = want.substr(0, 6000);
    (void)w.write_all(bytes(chunk));
    // Set only after the chunk has been handed to the writer, so the faults fall on the flush. The
    // first write takes 1000 of the 6000 bytes and the second fails, which should leave 5000
    // buffered and a 1000-byte prefix in the file.
    plan("write@" + std::to_string(w.get_ref().raw()) + "=short:1000,enospc");
    auto r = w.flush();
    fault_clear();
    printf("bufwriter enospc: %s, %zu left buffered, %s\n",
           r.is_ok() ? "ok" : kind_name(r.error()).c_str(), w.buffer().len(),
           prefix_verdict(slurp(path("bw2")), chunk).c_str());
    // No plan is active now. Comparing the file with the whole chunk shows that the bytes already
    // written were not sent a second time.
    auto again = w.flush();
    printf("bufwriter after: %s, %s\n", again.is_ok() ? "ok" : "failed",
           verdict(slurp(path("bw2")), chunk).c_str());
  }
}

void linewriter() {
  const std::string want = numbered_lines(5000);
  {
    io::LineWriter<FdFile> w(FdFile::create(path("lw")));
    plan("write@" + std::to_string(w.get_ref().raw()) + "=cycle:short:5,eintr,pass");
    bool ok = true;
    for (int i = 0; i < 5000; ++i) {
      // Split lines across writes so the buffer holds partial lines between calls.
      ok &= vela::write(w, "line {}", i).is_ok();
      ok &= w.write_all(bytes(" of the text\n")).is_ok();
    }
    fault_clear();
    // No flush is needed before reading the file: the last write ended in a newline, so a line
    // writer has nothing left to hold back.
    printf("linewriter: %s, %s\n", ok ? "ok" : "failed", verdict(slurp(path("lw")), want).c_str());
  }
  {
    io::LineWriter<FdFile> w(FdFile::create(path("lw2")));
    // Thirty writes of up to 7 bytes let at most 210 bytes through, so the error comes within the
    // first few lines.
    plan("write@" + std::to_string(w.get_ref().raw()) + "=short:7*30,enospc");
    io::Result<vela::Unit> r = vela::Ok();
    int i = 0;
    // The loop stops at the first failure, and r keeps that error for the report.
    for (; i < 5000 && r.is_ok(); ++i) r = vela::writeln(w, "line {} of the text", i);
    fault_clear();
    printf("linewriter enospc: %s, %s\n", r.is_ok() ? "ok" : kind_name(r.error()).c_str(),
           prefix_verdict(slurp(path("lw2")), want).c_str());
    (void)std::move(w).into_parts();
  }
}

void copy_files() {
  // The odd 3 bytes keep the size from being a multiple of the 4096 and 1000 byte steps, so the
  // copy has to finish with a partial one.
  const std::string data = pattern(5 * 1024 * 1024 + 3);
  vela::test::io::spit(path("src"), data);
  for (const char* steps : {"cycle:short:4096,eintr,pass", "short:1000*3,enospc"}) {
    FdFile from = FdFile::read_only(path("src"));
    FdFile to = FdFile::create(path("dst"));
    plan(std::string("copy_file_range=") + steps);
    auto n = io::copy(from, to);
    // Taken while the plan is still active. A printed "no" would mean the copy never met a fault,
    // and an intact file would then prove nothing about recovery.
    unsigned long injected = fault_injected("copy_file_range");
    fault_clear();
    if (n.is_ok())
      printf("copy_file_range %s: %s, faults injected: %s\n", steps,
             verdict(slurp(path("dst")), data).c_str(), injected > 0 ? "yes" : "no");
    else
      printf("copy_file_range %s: %s, %s\n", steps, kind_name(n.error()).c_str(),
             prefix_verdict(slurp(path("dst")), data).c_str());
  }
}

void copy_probe() {
  const std::string data = pattern(300000);
  vela::test::io::spit(path("src"), data);
  plan("copy_file_range=enosys*");
  // One plan spans both rounds, so the call count accumulates. If the second line shows the same
  // count as the first, the refusal was remembered and the second copy went straight to another
  // method.
  for (int round = 1; round <= 2; ++round) {
    FdFile from = FdFile::read_only(path("src"));
    FdFile to = FdFile::create(path("dst"));
    auto n = io::copy(from, to);
    printf("copy %d: %s, copy_file_range calls so far: %lu\n", round,
           n.is_ok() ? verdict(slurp(path("dst")), data).c_str() : "failed",
           fault_calls("copy_file_range"));
  }
  fault_clear();
}

void splice() {
  const std::string data = pattern(3 * 1024 * 1024 + 11);
  // The refusal has to come last: it is remembered for the rest of the process, and a schedule
  // after it would no longer reach splice.
  for (const char* steps : {"cycle:short:999,eintr,pass", "short:500*2,eagain", "enosys*"}) {
    auto p = io::pipe();
    Feed feed(std::move(p->writer).into_owned().into_raw_fd(), data);
    FdFile to = FdFile::create(path("spliced"));
    plan(std::string("splice=") + steps);
    auto n = io::copy(p->reader, to);
    unsigned long calls = fault_calls("splice");
    fault_clear();
    { io::PipeReader done = std::move(p->reader); }
    feed.join();
    // How many calls a copy takes depends on how full the pipe is at each moment, so the output
    // only separates a single call, as expected after the refusal, from many.
    if (n.is_ok())
      printf("splice %s: %s, splice calls: %s\n", steps,
             verdict(slurp(path("spliced")), data).c_str(), calls == 1 ? "1" : "many");
    else
      printf("splice %s: %s, %s\n", steps, kind_name(n.error()).c_str(),
             prefix_verdict(slurp(path("spliced")), data).c_str());
  }
  // Once splice has been refused as missing, later copies do not try it again.
  auto p = io::pipe();
  Feed feed(std::move(p->writer).into_owned().into_raw_fd(), data);
  FdFile to = FdFile::create(path("spliced2"));
  // This schedule injects nothing; it is there so that calls are counted.
  plan("splice=pass");
  auto n = io::copy(p->reader, to);
  unsigned long calls = fault_calls("splice");
  fault_clear();
  feed.join();
  printf("splice after refusal: %s, splice calls: %lu\n",
         n.is_ok() ? verdict(slurp(path("spliced2")), data).c_str() : "failed", calls);
}

// println through the line buffer to descriptor 1 (the harness's pipe): the lines are the
// whole of standard output; the verdict goes to descriptor 2.
void println_lines() {
  plan("write@1=cycle:eintr,short:3,pass");
  for (int i = 0; i < 2000; ++i) vela::println("line {} of the text", i);
  unsigned long injected = fault_injected("write");
  // The count is read before this and reported after it, so the verdict on descriptor 2 is not
  // part of the run being measured.
  fault_clear();
  dprintf(2, "println: faults injected: %s\n", injected > 0 ? "yes" : "no");
}

void println_enospc() {
  // An empty hook keeps the panic's usual report out of the output, leaving the line printed below
  // as the only account of it.
  vela::std::panicking::set_hook(
      vela::std::panicking::Hook::make([](const vela::std::panic::PanicHookInfo&) {}));
  plan("write@1=short:5*3,enospc");
  auto r = vela::std::panic::catch_unwind([] {
    for (int i = 0; i < 10; ++i) vela::println("line {} of the text", i);
  });
  fault_clear();
  if (r.is_ok()) {
    dprintf(2, "println did not fail\n");
    return;
  }
  // The text is borrowed from the payload held in r, so r must stay alive until it has been
  // printed. It is printed with an explicit length because a Str need not end in a zero byte.
  vela::Str msg =
      vela::std::panicking::payload_as_str(vela::core::panic::AnyRef::of_box(r.error()));
  dprintf(2, "println panicked: %.*s\n", static_cast<int>(msg.len()), msg.data());
}

}  // namespace

int main(int argc, char** argv) {
  // Checked first, since without the shim no fault would be injected and the scenarios would test
  // nothing.
  if (!vela::test::fault::bind_shim()) {
    printf("the fault shim is not loaded\n");
    return 2;
  }
  if (argc != 3) {
    printf("usage: tp_fault_io SCENARIO DIR\n");
    return 2;
  }
  dir = argv[2];
  // A copy that stops early closes the read end while a feeder is still writing.
  signal(SIGPIPE, SIG_IGN);
  struct Scenario {
    const char* name;
    void (*run)();
  };
  const Scenario scenarios[] = {
      {"read_to_end", read_to_end},
      {"read_exact", read_exact},
      {"write_all", write_all},
      {"write_all_vectored", write_all_vectored},
      {"bufwriter", bufwriter},
      {"linewriter", linewriter},
      {"copy_files", copy_files},
      {"copy_probe", copy_probe},
      {"splice", splice},
      {"println", println_lines},
      {"println_enospc", println_enospc},
  };
  // The exit status says only whether a scenario was found and run. Corrupt data still exits with
  // 0, so a caller has to compare the printed lines.
  for (const Scenario& s : scenarios) {
    if (strcmp(s.name, argv[1]) == 0) {
      s.run();
      return 0;
    }
  }
  printf("unknown scenario %s\n", argv[1]);
  return 2;
}
