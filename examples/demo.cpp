// A tour of the library, started the way compiled programs start: C `main` hands the entry
// function to the runtime entry, which sets up the process, catches panics and cleans up.
#include "vela/core/num/dec2flt/dec2flt.h"
#include "vela/core/num/fmt_float.h"
#include "vela/format.h"
#include "vela/prelude.h"
#include "vela/print.h"
#include "vela/process.h"
#include "vela/std/backtrace/backtrace.h"
#include "vela/std/env/env.h"
#include "vela/std/fs/fs.h"
#include "vela/std/io/buffered/buffered.h"
#include "vela/std/io/pipe.h"
#include "vela/std/io/stdio.h"
#include "vela/std/io/write_fmt.h"
#include "vela/std/panic/catch_unwind.h"
#include "vela/std/path/path.h"
#include "vela/std/rt/rt.h"
#include "vela/std/time/system_time.h"
#include "vela/thread.h"

namespace {

using namespace vela;

// A child process: its output collected through pipes, its status, and a command's shell-like
// description.
void tour_processes() {
  namespace process = vela::process;
  process::Command cmd("sh");
  cmd.args({"-c", "echo hello from pid $$; echo to stderr >&2; exit 3"}).env("GREETING", "hi");
  vela::println("running {:?}", cmd);
  auto out = cmd.output();
  if (out.is_err()) {
    vela::println("could not run sh: {}", out.error());
    return;
  }
  vela::println("child ended with {}", out->status);
  vela::println("{:?}", *out);
  auto kernel = process::run_text("uname", "-s");
  if (kernel.is_ok()) vela::print("uname -s says {}", kernel->as_str());
}

// Paths are parsed lexically; files and directories go to the system; the environment is
// read and changed under one lock.
void tour_paths_files_and_environment() {
  namespace env = vela::std::env;
  namespace fs = vela::std::fs;
  namespace io = vela::std::io;
  using vela::std::path::Path;
  using vela::std::path::PathBuf;

  // Paths: components, names and extensions, joining; nothing here touches the disk.
  Path p = "/usr//lib/./libvela.so.0";
  vela::println("{:?}", p.components());
  vela::println("file name {:?}, extension {:?}, parent {:?}", p.file_name(), p.extension(),
                p.parent());
  PathBuf q = Path("docs").join("guide.md");
  (void)q.set_extension("txt");
  vela::println("joined {}, relative {}", q.display(), q->is_relative());

  // The environment: a variable set, read back and removed; PATH split into its directories.
  env::set_var("VELA_DEMO", "hello from the environment");
  vela::println("VELA_DEMO={}", env::var("VELA_DEMO")->as_str());
  env::remove_var("VELA_DEMO");
  vela::println("after remove_var: {}", env::var("VELA_DEMO").error());
  usize dirs = 0;
  Option<vela::std::ffi::OsString> path_var = env::var_os("PATH");
  if (path_var.is_some())
    for (const PathBuf& d : env::split_paths(*path_var)) dirs += d->is_empty() ? 0 : 1;
  vela::println("PATH has {} directories; current directory {}", dirs,
                env::current_dir()->display());

  // Files: a scratch directory under the temporary directory, a file written, read, copied
  // and listed, then the whole tree removed.
  auto since = vela::std::time::SystemTime::now().duration_since(vela::std::time::UNIX_EPOCH);
  u64 stamp = since.is_ok() ? since->as_nanos() % 1000000007 : 0;
  PathBuf scratch = env::temp_dir().as_path().join(vela::format("vela-demo-{}", stamp));
  if (fs::create_dir_all(scratch.as_path().join("nested/deeper")).is_err()) return;
  PathBuf notes = scratch.as_path().join("notes.txt");
  (void)fs::write(notes, Str("first line\nsecond line\n"));
  io::Result<fs::Metadata> m = fs::metadata(notes);
  if (m.is_ok()) vela::println("notes.txt: {} bytes, {:?}", m->len(), m->permissions());
  io::Result<u64> copied = fs::copy(notes, scratch.as_path().join("copy.txt"));
  vela::println("copied {} bytes; read back {:?}", *copied,
                fs::read_to_string(scratch.as_path().join("copy.txt"))->as_str());
  io::Result<fs::ReadDir> listing = fs::read_dir(scratch);
  usize files = 0, subdirs = 0;
  if (listing.is_ok()) {
    for (io::Result<fs::DirEntry>& e : *listing) {
      if (e.is_err()) break;
      auto t = e->file_type();
      if (t.is_ok() && t->is_dir()) ++subdirs;
      if (t.is_ok() && t->is_file()) ++files;
    }
  }
  vela::println("the scratch directory holds {} files and {} directory", files, subdirs);
  (void)fs::remove_dir_all(scratch);
  vela::println("removed it: exists now {}", *fs::exists(scratch));
}

int demo_main() {
  vela::println("Vela runtime demo");

  // Arguments, as the runtime entry recorded them.
  vela::println("arguments: {:?}", vela::std::env::args_os());

  // Formatting: alignment, fill, signs, radixes, precision, Debug.
  vela::println("[{:>8}] [{:<8}] [{:^8}] [{:*^9}]", 42, "left", "mid", 7);
  vela::println("{:+} {:#x} {:#o} {:#b} {:08.3} {:e}", 5, 255, 8, 5, -3.14159, 1234.5);
  vela::println("{:?} {:?} {:?}", Str("tab\there"), U'é', 0.1 + 0.2);

  // Growable text and vectors, growing by doubling from 8 bytes.
  String s = vela::format("{}-{}", "vela", 2026);
  s.push(U'✓');
  Vec<u64> squares;
  for (u64 i = 1; i <= 10; ++i) squares.push(i * i);
  u64 sum = 0;
  for (u64 x : squares) sum += x;
  vela::println("{} ({} bytes, capacity {}); sum of squares {}", s.as_str(), s.len(), s.capacity(),
                sum);

  // Text: search, split, case mapping with the final-sigma rule, UTF-8 validation.
  Str text = "ΟΔΟΣ, wide road, wider roads";
  vela::println("find \"road\" -> {:?}; lowercase: {}", text.find("road"),
                text.to_lowercase().as_str());
  usize words = 0;
  for (Str w : text.split(U' ')) words += w.is_empty() ? 0 : 1;
  vela::println("{} words; \"{}\" trimmed", words, Str("  x  ").trim_matches(U' '));
  u8 bad[] = {'o', 'k', 0xE2, 0x28};
  auto v = core::str::from_utf8(Slice<u8>(bad, sizeof bad));
  if (v.is_err()) vela::println("invalid text: {}", v.error());

  // Numbers from text.
  auto n = Str("12345").parse<u32>();
  auto overflow = Str("300").parse<u8>();
  auto f = Str("6.02214076e23").parse<double>();
  vela::println("parsed {} and {}; \"300\" as u8: {}", *n, *f, overflow.error());

  // A panic, caught: the hook reports it on standard error and the payload comes back.
  auto caught = vela::std::panic::catch_unwind([] {
    Vec<int> empty;
    return empty[3];  // index out of bounds
  });
  vela::println("caught a panic: {}", caught.is_err());

  // A backtrace of this very spot: captured now, symbolized when printed.
  vela::println("a backtrace of the demo:\n{}", vela::Backtrace::force_capture());

  // Byte streams: a buffered writer on one end of a pipe, a buffered reader on the other.
  auto pipe = vela::std::io::pipe().expect("a pipe");
  {
    vela::std::io::BufWriter<vela::std::io::PipeWriter> w(::std::move(pipe.writer));
    for (int i = 1; i <= 3; ++i) (void)vela::writeln(w, "line {} of {}", i, 3);
  }  // flushed, then closed
  vela::std::io::BufReader<vela::std::io::PipeReader> r(::std::move(pipe.reader));
  String all;
  usize lines = 0;
  while (*r.read_line(all) != 0) ++lines;
  vela::println("read {} lines back through the pipe: {:?}", lines, all.as_str());

  // Output capture: this thread's prints go into a buffer while one is installed.
  namespace stdio = vela::std::io::stdio;
  stdio::LocalStream sink = stdio::LocalStream::make();
  (void)stdio::set_output_capture(Some(sink.clone()));
  vela::println("this line goes to the capture buffer");
  (void)stdio::set_output_capture(None);
  usize captured = sink->lock().unwrap()->len();
  vela::println("captured {} bytes", captured);
  // Threads: workers named after their number square numbers and send them through a channel;
  // the results are joined back.
  auto [tx, rx] = vela::mpsc::channel<u64>();
  Vec<vela::thread::JoinHandle<String>> workers;
  for (u64 w = 1; w <= 4; ++w)
    workers.push(vela::thread::Builder()
                     .name(vela::format("worker-{}", w))
                     .spawn([w, tx = tx.clone()]() mutable {
                       tx.send(w * w).unwrap();
                       return String::from(*vela::thread::current().name());
                     })
                     .expect("a worker thread"));
  { auto last = ::std::move(tx); }  // the channel closes once every worker is done
  u64 squares_sum = 0;
  for (u64& v : rx.iter()) squares_sum += v;
  String names;
  for (auto& w : workers) {
    String name = ::std::move(w).join().unwrap();
    if (!names.is_empty()) names.push_str(", ");
    names.push_str(name.as_str());
  }
  vela::println("{} sent squares summing to {}; {} threads could run at once", names.as_str(),
                squares_sum, vela::thread::available_parallelism().unwrap().get());

  tour_paths_files_and_environment();
  tour_processes();

  vela::eprintln("(standard error is unbuffered; standard output is flushed at exit)");
  vela::print("no newline here, written by the exit flush");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return vela::std::rt::lang_start(demo_main, argc, argv);
}
