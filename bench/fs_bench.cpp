// File-system calls against the plain C calls and ::std::filesystem.
//
//   metadata/vela                    fs::metadata of a file (statx)
//   metadata/stat                    stat(2) of the same path
//   read_dir_10k/vela                fs::read_dir over 10,000 entries, each entry's name length
//                                    and d_type read
//   read_dir_10k/readdir             opendir/readdir64 over the same directory, strlen and d_type
//   remove_dir_all_10k/vela          fs::remove_dir_all of a tree of 10,000 files in 100
//                                    directories (the tree is rebuilt outside the timing)
//   remove_dir_all_10k/std_filesystem  ::std::filesystem::remove_all of the same tree
//   fs_copy_256M/vela                   fs::copy of a 256 MB file over an existing copy
//   fs_copy_256M/std_filesystem         ::std::filesystem::copy_file with overwrite_existing
//   fs_read_64M/vela                    fs::read of a 64 MB file
//   fs_read_64M/read_loop               open, fstat, malloc of the size, read(2) until the end
//
// The files live under $TMPDIR (or /tmp) and are removed when the program ends.
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "vela/std/fs/fs.h"

namespace {

namespace fs = vela::std::fs;
constexpr size_t MB = 1024 * 1024;

std::string temp_root() {
  const char* base = getenv("TMPDIR");
  return std::string(base && *base ? base : "/tmp") + "/vela-fs-bench-" + std::to_string(getpid());
}

void write_file(const std::string& path, size_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (size == 0) {
    close(fd);
    return;
  }
  std::string chunk(MB, '\0');
  for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(i * 7 % 251);
  for (size_t left = size; left != 0;) {
    size_t n = left < chunk.size() ? left : chunk.size();
    if (write(fd, chunk.data(), n) != static_cast<ssize_t>(n)) abort();
    left -= n;
  }
  // On the device before any timing starts, so no benchmark pays for this file's writeback.
  fdatasync(fd);
  close(fd);
}

// Everything is made on first use, under one directory removed at exit.
struct Fixture {
  std::string root = temp_root();
  Fixture() { mkdir(root.c_str(), 0755); }
  ~Fixture() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  std::string path(const char* name) const { return root + "/" + name; }

  const std::string& small_file() {
    if (small.empty()) {
      small = path("small");
      write_file(small, 100);
    }
    return small;
  }
  const std::string& listing() {
    if (list.empty()) {
      list = path("list");
      mkdir(list.c_str(), 0755);
      for (int i = 0; i < 10000; ++i) write_file(list + "/entry-" + std::to_string(i), 0);
    }
    return list;
  }
  const std::string& big(size_t mb) {
    std::string& p = mb == 256 ? big256 : big64;
    if (p.empty()) {
      p = path(mb == 256 ? "big256" : "big64");
      write_file(p, mb * MB);
    }
    return p;
  }

  std::string small, list, big256, big64;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

vela::std::path::Path vpath(const std::string& s) {
  return vela::std::path::Path(vela::Str(s.data(), s.size()));
}

void metadata_vela(benchmark::State& state) {
  auto p = vpath(fixture().small_file());
  for (auto _ : state) {
    auto m = fs::metadata(p);
    benchmark::DoNotOptimize(m->len());
  }
}
void metadata_stat(benchmark::State& state) {
  const std::string& p = fixture().small_file();
  for (auto _ : state) {
    struct stat st;
    if (stat(p.c_str(), &st) != 0) abort();
    benchmark::DoNotOptimize(st.st_size);
  }
}

void read_dir_vela(benchmark::State& state) {
  auto p = vpath(fixture().listing());
  for (auto _ : state) {
    size_t total = 0;
    auto listing = fs::read_dir(p);
    for (auto& e : *listing) total += e->file_name_ref().len() + e->file_type()->is_file();
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
void read_dir_readdir(benchmark::State& state) {
  const std::string& p = fixture().listing();
  for (auto _ : state) {
    size_t total = 0;
    DIR* d = opendir(p.c_str());
    while (dirent64* e = readdir64(d)) {
      if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
      total += strlen(e->d_name) + (e->d_type == DT_REG);
    }
    closedir(d);
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}

void make_tree(const std::string& root) {
  mkdir(root.c_str(), 0755);
  for (int d = 0; d < 100; ++d) {
    std::string dir = root + "/d" + std::to_string(d);
    mkdir(dir.c_str(), 0755);
    for (int f = 0; f < 100; ++f) write_file(dir + "/f" + std::to_string(f), 0);
  }
}

template <bool Vela>
void remove_tree(benchmark::State& state) {
  std::string root = fixture().path("tree");
  for (auto _ : state) {
    state.PauseTiming();
    make_tree(root);
    state.ResumeTiming();
    if constexpr (Vela) {
      if (fs::remove_dir_all(vpath(root)).is_err()) abort();
    } else {
      std::filesystem::remove_all(root);
    }
  }
  state.SetItemsProcessed(state.iterations() * 10100);
}

void copy_vela(benchmark::State& state) {
  auto from = vpath(fixture().big(256));
  std::string to = fixture().path("copy256");
  for (auto _ : state) {
    auto n = fs::copy(from, vpath(to));
    if (n.is_err()) abort();
  }
  state.SetBytesProcessed(state.iterations() * 256 * MB);
}
void copy_std_filesystem(benchmark::State& state) {
  const std::string& from = fixture().big(256);
  std::string to = fixture().path("copy256");
  for (auto _ : state)
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
  state.SetBytesProcessed(state.iterations() * 256 * MB);
}

void read_vela(benchmark::State& state) {
  auto p = vpath(fixture().big(64));
  for (auto _ : state) {
    auto bytes = fs::read(p);
    benchmark::DoNotOptimize(bytes->data());
  }
  state.SetBytesProcessed(state.iterations() * 64 * MB);
}
void read_loop(benchmark::State& state) {
  const std::string& p = fixture().big(64);
  for (auto _ : state) {
    int fd = open(p.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    fstat(fd, &st);
    size_t size = static_cast<size_t>(st.st_size);
    char* buf = static_cast<char*>(malloc(size + 1));
    size_t at = 0;
    for (ssize_t n; (n = read(fd, buf + at, size + 1 - at)) > 0;) at += static_cast<size_t>(n);
    close(fd);
    benchmark::DoNotOptimize(buf);
    free(buf);
  }
  state.SetBytesProcessed(state.iterations() * 64 * MB);
}

}  // namespace

BENCHMARK(metadata_vela)->Name("metadata/vela");
BENCHMARK(metadata_stat)->Name("metadata/stat");
BENCHMARK(read_dir_vela)->Name("read_dir_10k/vela")->Unit(benchmark::kMicrosecond);
BENCHMARK(read_dir_readdir)->Name("read_dir_10k/readdir")->Unit(benchmark::kMicrosecond);
BENCHMARK(remove_tree<true>)
    ->Name("remove_dir_all_10k/vela")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(remove_tree<false>)
    ->Name("remove_dir_all_10k/std_filesystem")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(copy_vela)->Name("fs_copy_256M/vela")->Unit(benchmark::kMillisecond);
BENCHMARK(copy_std_filesystem)->Name("fs_copy_256M/std_filesystem")->Unit(benchmark::kMillisecond);
BENCHMARK(read_vela)->Name("fs_read_64M/vela")->Unit(benchmark::kMillisecond);
BENCHMARK(read_loop)->Name("fs_read_64M/read_loop")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
