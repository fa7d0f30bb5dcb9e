// Backtraces beside their peers: capturing a 32-frame stack (glibc's backtrace(), libunwind's
// unw_backtrace), resolving those 32 frames the first time and again (Boost.Stacktrace with its
// libbacktrace back end, and libdw's dwfl interface called directly, each giving names, files,
// lines and inlined frames), and the start-up of a hello-world program (linked with
// libvela.so against the same program in C++ with libstdc++ alone).
#define BOOST_STACKTRACE_USE_BACKTRACE
#include <dlfcn.h>
#include <dwarf.h>
#include <elfutils/libdw.h>
#include <elfutils/libdwfl.h>
#include <execinfo.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/stacktrace.hpp>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "vela/std/backtrace/backtrace.h"
#include "vela/std/backtrace/symbolize/cache.h"

extern char** environ;

namespace {

constexpr int DEPTH = 32;

// Runs f at the bottom of DEPTH nested frames of its own (fewer the deeper the caller is).
template <class F>
[[gnu::noinline]] void at_depth(int depth, F& f) {
  if (depth <= 1) {
    f();
  } else {
    at_depth(depth - 1, f);
  }
  benchmark::DoNotOptimize(depth);
}

// The instruction pointers of a 32-frame stack, as each resolver is given them.
std::vector<void*> stack_ips() {
  std::vector<void*> ips(64);
  int n = 0;
  auto f = [&] { n = backtrace(ips.data(), 64); };
  at_depth(DEPTH - 4, f);
  ips.resize(std::min(n, DEPTH));
  return ips;
}

void capture_vela(benchmark::State& state) {
  for (auto _ : state) {
    auto f = [] { benchmark::DoNotOptimize(vela::Backtrace::force_capture()); };
    at_depth(DEPTH - 4, f);
  }
}
BENCHMARK(capture_vela)->Name("capture/vela");

void capture_glibc(benchmark::State& state) {
  void* buf[128];
  for (auto _ : state) {
    auto f = [&] { benchmark::DoNotOptimize(backtrace(buf, 128)); };
    at_depth(DEPTH - 4, f);
  }
}
BENCHMARK(capture_glibc)->Name("capture/glibc_backtrace");

// libunwind is opened privately: linked in, it would also supply _Unwind_Backtrace and a weak
// backtrace() to the whole process, and so stand in for the other two.
int (*unw_backtrace_fn)(void**, int) = [] {
  void* lib = dlopen("libunwind.so.8", RTLD_NOW | RTLD_LOCAL);
  return lib ? reinterpret_cast<int (*)(void**, int)>(dlsym(lib, "unw_backtrace")) : nullptr;
}();

void capture_libunwind(benchmark::State& state) {
  if (unw_backtrace_fn == nullptr) {
    state.SkipWithError("libunwind.so.8 not found");
    return;
  }
  void* buf[128];
  for (auto _ : state) {
    auto f = [&] { benchmark::DoNotOptimize(unw_backtrace_fn(buf, 128)); };
    at_depth(DEPTH - 4, f);
  }
}
BENCHMARK(capture_libunwind)->Name("capture/libunwind");

// Resolution gives the same facts everywhere: each frame's names (inlined ones included),
// files and lines; `sink` counts them so none of the work can be left out.
size_t resolve_vela(const std::vector<void*>& ips) {
  size_t n = 0;
  for (void* ip : ips) {
    vela::std::backtrace::symbolize::resolve(reinterpret_cast<vela::usize>(ip) - 1,
                                             [&](const vela::std::backtrace::symbolize::Symbol& s) {
                                               n += s.name_bytes().is_some() + s.lineno().is_some();
                                             });
  }
  return n;
}

size_t resolve_boost(const std::vector<void*>& ips) {
  size_t n = 0;
  for (void* ip : ips) {
    boost::stacktrace::frame f(ip);
    n += f.name().size() + f.source_file().size() + f.source_line();
  }
  return n;
}

struct Dwfl_ {
  Dwfl* dwfl;
  Dwfl_() {
    static const Dwfl_Callbacks callbacks = {dwfl_linux_proc_find_elf, dwfl_standard_find_debuginfo,
                                             nullptr, nullptr};
    dwfl = dwfl_begin(&callbacks);
    dwfl_linux_proc_report(dwfl, getpid());
    dwfl_report_end(dwfl, nullptr, nullptr);
  }
  ~Dwfl_() { dwfl_end(dwfl); }
  size_t resolve(const std::vector<void*>& ips) {
    size_t n = 0;
    for (void* p : ips) {
      Dwarf_Addr addr = reinterpret_cast<Dwarf_Addr>(p) - 1;
      Dwfl_Module* mod = dwfl_addrmodule(dwfl, addr);
      if (mod == nullptr) continue;
      const char* name = dwfl_module_addrname(mod, addr);
      n += name != nullptr;
      if (Dwfl_Line* line = dwfl_module_getsrc(mod, addr)) {
        int lineno = 0;
        n += dwfl_lineinfo(line, nullptr, &lineno, nullptr, nullptr, nullptr) != nullptr;
      }
      Dwarf_Addr bias;
      Dwarf_Die* cu = dwfl_module_addrdie(mod, addr, &bias);
      if (cu == nullptr) continue;
      Dwarf_Die* scopes = nullptr;
      if (dwarf_getscopes(cu, addr - bias, &scopes) > 0) {
        Dwarf_Die* chain = nullptr;
        int k = dwarf_getscopes_die(&scopes[0], &chain);
        for (int i = 0; i < k; ++i) {
          int tag = dwarf_tag(&chain[i]);
          if (tag == DW_TAG_inlined_subroutine || tag == DW_TAG_subprogram)
            n += dwarf_diename(&chain[i]) != nullptr;
        }
        free(chain);
      }
      free(scopes);
    }
    return n;
  }
};

void resolve_repeated_vela(benchmark::State& state) {
  std::vector<void*> ips = stack_ips();
  resolve_vela(ips);
  for (auto _ : state) benchmark::DoNotOptimize(resolve_vela(ips));
}
BENCHMARK(resolve_repeated_vela)->Name("resolve_repeated/vela");

void resolve_repeated_boost(benchmark::State& state) {
  std::vector<void*> ips = stack_ips();
  resolve_boost(ips);
  for (auto _ : state) benchmark::DoNotOptimize(resolve_boost(ips));
}
BENCHMARK(resolve_repeated_boost)->Name("resolve_repeated/boost_stacktrace");

void resolve_repeated_dwfl(benchmark::State& state) {
  std::vector<void*> ips = stack_ips();
  Dwfl_ d;
  d.resolve(ips);
  for (auto _ : state) benchmark::DoNotOptimize(d.resolve(ips));
}
BENCHMARK(resolve_repeated_dwfl)->Name("resolve_repeated/libdw_dwfl");

// The first resolution: nothing parsed yet. The library forgets its objects; Boost keeps its
// state per thread, so it runs in a new thread; dwfl starts a new session.
void resolve_first_vela(benchmark::State& state) {
  std::vector<void*> ips = stack_ips();
  for (auto _ : state) {
    vela::std::backtrace::symbolize::clear_symbolize_cache();
    benchmark::DoNotOptimize(resolve_vela(ips));
  }
}
BENCHMARK(resolve_first_vela)->Name("resolve_first/vela")->Unit(benchmark::kMillisecond);

void resolve_first_boost(benchmark::State& state) {
  std::vector<void*> ips = stack_ips();
  for (auto _ : state) {
    std::thread t([&] { benchmark::DoNotOptimize(resolve_boost(ips)); });
    t.join();
  }
}
BENCHMARK(resolve_first_boost)
    ->Name("resolve_first/boost_stacktrace")
    ->Unit(benchmark::kMillisecond);

void resolve_first_dwfl(benchmark::State& state) {
  std::vector<void*> ips = stack_ips();
  for (auto _ : state) {
    Dwfl_ d;
    benchmark::DoNotOptimize(d.resolve(ips));
  }
}
BENCHMARK(resolve_first_dwfl)->Name("resolve_first/libdw_dwfl")->Unit(benchmark::kMillisecond);

// Start-up: spawn the program, wait for it to end.
void startup(benchmark::State& state, const char* program) {
  std::string path = std::string(VELA_BENCH_DIR) + "/" + program;
  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    pid_t pid;
    if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ) != 0) {
      state.SkipWithError("spawn failed");
      break;
    }
    int status;
    waitpid(pid, &status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
}
BENCHMARK_CAPTURE(startup, vela, "bench_hello_vela")->Name("startup/vela")->UseRealTime();
BENCHMARK_CAPTURE(startup, cxx, "bench_hello_cxx")->Name("startup/cxx_libstdcxx")->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
