// I/O against plain C and C++ peers: reading a file to the end, copying a file, reading lines,
// and printing lines to a file and a pipe.
//
//   read_to_end_256M/vela        a 256 MB file into a vector (reused, sized from the file)
//   read_to_end_256M/read_loop   read(2) into a preallocated buffer until the end
//   copy_256M/vela               io::copy file to file (copy_file_range)
//   copy_256M/rw_8k              read(2)/write(2) through an 8 KiB buffer
//   read_line_100M/vela          BufReader::read_line over a 100 MB text
//   read_line_100M/getline       glibc getline on a FILE*
//   read_line_100M/std_getline   ::std::getline on an ifstream
//   println_{file,pipe}/vela     vela::println of "value {} is {}\n" with an integer and a text
//   println_{file,pipe}/fmt      fmt::print to a FILE*; /printf; /cout
//   println_{file,pipe}_linebuffered/...   the same peers on line-buffered streams, which
//                                flush every line as standard output does
//
// The files live under $TMPDIR (or /tmp) and are removed when the program ends.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>
#include <fmt/core.h>

#include "vela/print.h"
#include "vela/std/io/buffered/bufreader.h"
#include "vela/std/io/copy.h"
#include "vela/std/io/read.h"
#include "vela/std/io/write.h"
#include "vela/std/sys/fd/unix.h"
#include "vela/std/sys/pal/unix/kernel_copy.h"

namespace {

namespace io = vela::std::io;
using vela::std::sys::fd::unix::FileDesc;

constexpr size_t MB = 1024 * 1024;

std::string temp_path(const char* name) {
  const char* base = getenv("TMPDIR");
  return std::string(base && *base ? base : "/tmp") + "/vela-io-bench-" + std::to_string(getpid()) +
         "-" + name;
}

// Files made on first use and removed at exit.
struct Files {
  std::string big = temp_path("big");
  std::string copy = temp_path("copy");
  std::string text = temp_path("text");
  std::string out = temp_path("out");
  bool big_made = false, text_made = false;

  ~Files() {
    for (const std::string* p : {&big, &copy, &text, &out}) unlink(p->c_str());
  }
  static void fill(const std::string& path, size_t size, bool lines) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::string chunk;
    unsigned n = 0;
    while (chunk.size() < MB) {
      if (lines) {
        chunk += "record " + std::to_string(n) + ": ";
        chunk.append(10 + (n * 7919) % 70, static_cast<char>('a' + n % 26));
        chunk += '\n';
      } else {
        chunk += static_cast<char>(n * 131);
      }
      ++n;
    }
    chunk.resize(MB);  // whole megabytes; a line may run on into the next chunk
    for (size_t done = 0; done < size; done += chunk.size())
      if (write(fd, chunk.data(), chunk.size()) < 0) abort();
    close(fd);
  }
  const std::string& big_file() {
    if (!big_made) fill(big, 256 * MB, false), big_made = true;
    return big;
  }
  const std::string& text_file() {
    if (!text_made) fill(text, 100 * MB, true), text_made = true;
    return text;
  }
};
Files files;

size_t file_size(int fd) {
  struct stat st;
  fstat(fd, &st);
  return static_cast<size_t>(st.st_size);
}

// A file as a Read and a Write over a FileDesc, with what io::copy needs for the kernel path;
// it stands in for the library's file type here.
class File final : public io::Read, public io::Write {
 public:
  File(const std::string& path, int flags)
      : fd_(FileDesc::from_raw_fd(open(path.c_str(), flags | O_CLOEXEC, 0600))) {}
  io::Result<vela::usize> read(vela::MutSlice<vela::u8> b) override { return fd_.read(b); }
  io::Result<vela::Unit> read_buf(io::BorrowedCursor c) override { return fd_.read_buf(c); }
  // As a file reads to its end: the vector is reserved for the rest of the file first and the
  // rest's size is the hint.
  io::Result<vela::usize> read_to_end(vela::Vec<vela::u8>& buf) override {
    size_t rest =
        file_size(fd_.as_raw_fd()) - static_cast<size_t>(lseek(fd_.as_raw_fd(), 0, SEEK_CUR));
    if (buf.try_reserve(rest).is_err())
      return vela::Err(io::Error::from(io::ErrorKind::OutOfMemory));
    return io::default_read_to_end(*this, buf, vela::Some(rest));
  }
  io::Result<vela::usize> write(vela::Slice<vela::u8> b) override { return fd_.write(b); }
  io::Result<vela::Unit> flush() override { return vela::Ok(); }
  io::CopyFd copy_properties() const {
    return io::CopyFd{fd_.as_raw_fd(),
                      vela::std::sys::pal::unix::kernel_copy::fd_meta(fd_.as_raw_fd())};
  }
  int raw() const { return fd_.as_raw_fd(); }

 private:
  FileDesc fd_;
};

void BM_read_to_end_vela(benchmark::State& state) {
  const std::string& path = files.big_file();
  // Like the peer's buffer, the vector is allocated and its pages touched before timing.
  vela::Vec<vela::u8> v;
  (void)File(path, O_RDONLY).read_to_end(v);
  for (auto _ : state) {
    File f(path, O_RDONLY);
    v.clear();
    size_t n = *f.read_to_end(v);
    if (n != 256 * MB) state.SkipWithError("short read");
    benchmark::DoNotOptimize(v.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 256 * MB));
}
BENCHMARK(BM_read_to_end_vela)->Name("read_to_end_256M/vela")->Unit(benchmark::kMillisecond);

void BM_read_to_end_loop(benchmark::State& state) {
  const std::string& path = files.big_file();
  std::string buf(256 * MB, '\0');
  for (auto _ : state) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    size_t at = 0;
    ssize_t n;
    while ((n = read(fd, buf.data() + at, buf.size() - at)) > 0) at += static_cast<size_t>(n);
    close(fd);
    if (at != 256 * MB) state.SkipWithError("short read");
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 256 * MB));
}
BENCHMARK(BM_read_to_end_loop)->Name("read_to_end_256M/read_loop")->Unit(benchmark::kMillisecond);

void BM_copy_vela(benchmark::State& state) {
  const std::string& path = files.big_file();
  for (auto _ : state) {
    File from(path, O_RDONLY);
    File to(files.copy, O_WRONLY | O_CREAT | O_TRUNC);
    if (*io::copy(from, to) != 256 * MB) state.SkipWithError("short copy");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 256 * MB));
}
BENCHMARK(BM_copy_vela)->Name("copy_256M/vela")->Unit(benchmark::kMillisecond);

void BM_copy_loop(benchmark::State& state) {
  const std::string& path = files.big_file();
  char buf[8192];
  for (auto _ : state) {
    int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    int out = open(files.copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    size_t total = 0;
    ssize_t n;
    while ((n = read(in, buf, sizeof buf)) > 0) {
      for (ssize_t at = 0; at < n;) {
        ssize_t w = write(out, buf + at, static_cast<size_t>(n - at));
        if (w <= 0) abort();
        at += w;
      }
      total += static_cast<size_t>(n);
    }
    close(in);
    close(out);
    if (total != 256 * MB) state.SkipWithError("short copy");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 256 * MB));
}
BENCHMARK(BM_copy_loop)->Name("copy_256M/rw_8k")->Unit(benchmark::kMillisecond);

void BM_read_line_vela(benchmark::State& state) {
  const std::string& path = files.text_file();
  for (auto _ : state) {
    io::BufReader<File> r(File(path, O_RDONLY));
    vela::String line;
    size_t total = 0;
    for (;;) {
      line.clear();
      size_t n = *r.read_line(line);
      if (n == 0) break;
      total += n;
    }
    if (total != 100 * MB) state.SkipWithError("short read");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 100 * MB));
}
BENCHMARK(BM_read_line_vela)->Name("read_line_100M/vela")->Unit(benchmark::kMillisecond);

void BM_read_line_getline(benchmark::State& state) {
  const std::string& path = files.text_file();
  for (auto _ : state) {
    FILE* f = fopen(path.c_str(), "re");
    char* line = nullptr;
    size_t cap = 0;
    size_t total = 0;
    ssize_t n;
    while ((n = getline(&line, &cap, f)) > 0) total += static_cast<size_t>(n);
    free(line);
    fclose(f);
    if (total != 100 * MB) state.SkipWithError("short read");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 100 * MB));
}
BENCHMARK(BM_read_line_getline)->Name("read_line_100M/getline")->Unit(benchmark::kMillisecond);

void BM_read_line_std(benchmark::State& state) {
  const std::string& path = files.text_file();
  for (auto _ : state) {
    std::ifstream in(path);
    std::string line;
    size_t total = 0;
    // The last line has no newline when the text ends inside it.
    while (std::getline(in, line)) total += line.size() + (in.eof() ? 0 : 1);
    if (total != 100 * MB) state.SkipWithError("short read");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 100 * MB));
}
BENCHMARK(BM_read_line_std)->Name("read_line_100M/std_getline")->Unit(benchmark::kMillisecond);

// Descriptor 1 pointed at a file or a pipe (drained by a thread) for one benchmark, and put
// back afterwards so the benchmark's own report reaches the real standard output.
class Redirect {
 public:
  explicit Redirect(bool pipe) {
    fflush(stdout);
    std::cout.flush();
    saved_ = dup(1);
    if (pipe) {
      int p[2];
      if (::pipe2(p, O_CLOEXEC) != 0) abort();
      dup2(p[1], 1);
      close(p[1]);
      drain_ = std::thread([fd = p[0]] {
        char buf[65536];
        while (read(fd, buf, sizeof buf) > 0) {
        }
        close(fd);
      });
    } else {
      int fd = open(files.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      dup2(fd, 1);
      close(fd);
    }
  }
  ~Redirect() {
    fflush(stdout);
    std::cout.flush();
    (void)io::stdout().flush();
    dup2(saved_, 1);
    close(saved_);
    if (drain_.joinable()) drain_.join();
  }

 private:
  int saved_;
  std::thread drain_;
};

constexpr int64_t LINES = 1000000;
const char* const WORD = "ready";

void println_vela(benchmark::State& state, bool pipe) {
  Redirect r(pipe);
  int64_t i = 0;
  for (auto _ : state) vela::println("value {} is {}", i++, WORD);
}
void println_fmt(benchmark::State& state, bool pipe, bool line_buffered) {
  Redirect r(pipe);
  FILE* out = fdopen(dup(1), "w");
  if (line_buffered) setvbuf(out, nullptr, _IOLBF, BUFSIZ);
  int64_t i = 0;
  for (auto _ : state) fmt::print(out, "value {} is {}\n", i++, WORD);
  fclose(out);
}
void println_printf(benchmark::State& state, bool pipe, bool line_buffered) {
  Redirect r(pipe);
  FILE* out = fdopen(dup(1), "w");
  if (line_buffered) setvbuf(out, nullptr, _IOLBF, BUFSIZ);
  int64_t i = 0;
  for (auto _ : state) fprintf(out, "value %ld is %s\n", static_cast<long>(i++), WORD);
  fclose(out);
}
void println_cout(benchmark::State& state, bool pipe) {
  Redirect r(pipe);
  int64_t i = 0;
  for (auto _ : state) std::cout << "value " << i++ << " is " << WORD << '\n';
}

BENCHMARK_CAPTURE(println_vela, file, false)->Name("println_file/vela")->Iterations(LINES);
BENCHMARK_CAPTURE(println_fmt, file, false, false)->Name("println_file/fmt")->Iterations(LINES);
BENCHMARK_CAPTURE(println_printf, file, false, false)
    ->Name("println_file/printf")
    ->Iterations(LINES);
BENCHMARK_CAPTURE(println_cout, file, false)->Name("println_file/cout")->Iterations(LINES);
BENCHMARK_CAPTURE(println_vela, pipe, true)->Name("println_pipe/vela")->Iterations(LINES);
BENCHMARK_CAPTURE(println_fmt, pipe, true, false)->Name("println_pipe/fmt")->Iterations(LINES);
BENCHMARK_CAPTURE(println_printf, pipe, true, false)
    ->Name("println_pipe/printf")
    ->Iterations(LINES);
BENCHMARK_CAPTURE(println_cout, pipe, true)->Name("println_pipe/cout")->Iterations(LINES);
BENCHMARK_CAPTURE(println_vela, file_lb, false)
    ->Name("println_file_linebuffered/vela")
    ->Iterations(LINES);
BENCHMARK_CAPTURE(println_fmt, file_lb, false, true)
    ->Name("println_file_linebuffered/fmt")
    ->Iterations(LINES);
BENCHMARK_CAPTURE(println_printf, file_lb, false, true)
    ->Name("println_file_linebuffered/printf")
    ->Iterations(LINES);
BENCHMARK_CAPTURE(println_vela, pipe_lb, true)
    ->Name("println_pipe_linebuffered/vela")
    ->Iterations(LINES);
BENCHMARK_CAPTURE(println_fmt, pipe_lb, true, true)
    ->Name("println_pipe_linebuffered/fmt")
    ->Iterations(LINES);
BENCHMARK_CAPTURE(println_printf, pipe_lb, true, true)
    ->Name("println_pipe_linebuffered/printf")
    ->Iterations(LINES);

}  // namespace

BENCHMARK_MAIN();
