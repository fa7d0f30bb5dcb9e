// Path component iteration beside ::std::filesystem::path: the components of 10,000 varied
// paths (absolute and relative, one to eight components, with repeated separators, "." and
// ".." pieces and trailing separators), their bytes summed so nothing is optimized away.
//
// "path_components_10k": from the path text to its components. A vela Path is a view over the
// bytes and parses as it iterates; a ::std::filesystem::path parses when it is built, so the
// peer builds each path and iterates it.
// "path_components_10k_prebuilt": the peer's paths are built before timing and only iterated
// (its parsing is outside the measurement); the vela side is the same as above.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "vela/std/path/path.h"

namespace {

const std::vector<std::string>& sample_paths() {
  static const std::vector<std::string> paths = [] {
    std::mt19937_64 rng(11);
    const char* pieces[] = {"usr",
                            "lib",
                            "x86_64-linux-gnu",
                            "share",
                            "doc",
                            "src",
                            "vela",
                            ".",
                            "..",
                            "",
                            "a",
                            "build",
                            "include",
                            "libvela.so.0",
                            "main.cpp",
                            "README",
                            "tmp",
                            "home"};
    std::vector<std::string> out;
    out.reserve(10000);
    for (int i = 0; i < 10000; ++i) {
      std::string p = rng() % 2 ? "/" : "";
      int depth = 1 + static_cast<int>(rng() % 8);
      for (int d = 0; d < depth; ++d) {
        if (d > 0) p += '/';
        p += pieces[rng() % (sizeof pieces / sizeof *pieces)];
      }
      if (rng() % 5 == 0) p += '/';
      out.push_back(std::move(p));
    }
    return out;
  }();
  return paths;
}

void components_vela(benchmark::State& state) {
  const auto& paths = sample_paths();
  std::vector<vela::std::path::Path> views;
  for (const auto& s : paths) views.emplace_back(vela::Str(s.data(), s.size()));
  for (auto _ : state) {
    size_t total = 0;
    for (vela::std::path::Path p : views)
      for (const auto& c : p.components()) total += c.as_os_str().len();
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * paths.size());
}

void components_std_filesystem(benchmark::State& state) {
  const auto& paths = sample_paths();
  for (auto _ : state) {
    size_t total = 0;
    for (const auto& s : paths) {
      std::filesystem::path p(s);
      for (const auto& c : p) total += c.native().size();
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * paths.size());
}

void components_std_filesystem_prebuilt(benchmark::State& state) {
  const auto& paths = sample_paths();
  std::vector<std::filesystem::path> built(paths.begin(), paths.end());
  for (auto _ : state) {
    size_t total = 0;
    for (const auto& p : built)
      for (const auto& c : p) total += c.native().size();
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * paths.size());
}

}  // namespace

BENCHMARK(components_vela)->Name("path_components_10k/vela");
BENCHMARK(components_std_filesystem)->Name("path_components_10k/std_filesystem");
BENCHMARK(components_vela)->Name("path_components_10k_prebuilt/vela");
BENCHMARK(components_std_filesystem_prebuilt)->Name("path_components_10k_prebuilt/std_filesystem");

BENCHMARK_MAIN();
