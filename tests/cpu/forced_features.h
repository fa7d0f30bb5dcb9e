// Makes the feature cache report only some of the features the processor has, so that tests
// and fuzz targets can run every vectorized implementation the processor can run, each chosen
// through the cache the way the library chooses it.
//
//   for (const auto& impl : vela_test::runnable_implementations()) {
//     vela_test::ForcedFeatures forced(impl);
//     ... the library now uses impl's level ...
//   }
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "vela/core/str/simd/level.h"
#include "vela/std_detect/detect/arch/x86.h"
#include "vela/std_detect/detect/cache.h"

namespace vela_test {

struct Implementation {
  const char* name;
  vela::std_detect::detect::cache::DetectedSet features;
  vela::core::str::simd::Level level;
};

// The implementations this processor can run, from the plain path up: "scalar" (the cache
// says nothing is there, not even SSE2), "sse2", and "avx2" and "avx512" where detected.
inline std::vector<Implementation> runnable_implementations() {
  using vela::core::str::simd::Level;
  using vela::std_detect::detect::arch::x86::Feature;
  using vela::std_detect::detect::arch::x86::is_detected;
  vela::std_detect::detect::cache::DetectedSet set;
  auto with = [&set](Feature f) {
    set.set(static_cast<unsigned>(static_cast<Feature::Value>(f)));
    return set;
  };
  std::vector<Implementation> out;
  out.push_back({"scalar", set, Level::Scalar});
  out.push_back({"sse2", with(Feature::sse2), Level::Sse2});
  if (is_detected(Feature::avx2)) {
    with(Feature::avx);
    out.push_back({"avx2", with(Feature::avx2), Level::Avx2});
  }
  if (is_detected(Feature::avx512f) && is_detected(Feature::avx512bw)) {
    with(Feature::avx512f);
    out.push_back({"avx512", with(Feature::avx512bw), Level::Avx512});
  }
  return out;
}

// Only the implementations named in the environment variable `var` (a comma-separated list
// such as "scalar,avx2"), or all of them when it is unset.
inline std::vector<Implementation> implementations_from_env(const char* var) {
  std::vector<Implementation> all = runnable_implementations();
  const char* only = std::getenv(var);
  if (only == nullptr || *only == '\0') return all;
  std::vector<Implementation> out;
  for (const Implementation& impl : all) {
    const size_t n = std::strlen(impl.name);
    for (const char* p = only; *p != '\0';) {
      const char* end = std::strchr(p, ',');
      const size_t len = end ? static_cast<size_t>(end - p) : std::strlen(p);
      if (len == n && std::strncmp(p, impl.name, n) == 0) out.push_back(impl);
      if (end == nullptr) break;
      p = end + 1;
    }
  }
  return out;
}

// For its lifetime, the cache holds `impl`'s features and the library chooses again from it;
// afterwards the real answers are back.
class ForcedFeatures {
 public:
  explicit ForcedFeatures(const Implementation& impl) {
    using vela::std_detect::detect::cache::CACHE;
    (void)vela::std_detect::detect::cache::test(0);  // fill the cache before saving it
    for (unsigned k = 0; k < vela::std_detect::detect::cache::CACHE_WORDS; ++k)
      saved_[k] = CACHE[k].load();
    store(impl.features);
  }
  ~ForcedFeatures() {
    using vela::std_detect::detect::cache::CACHE;
    for (unsigned k = 0; k < vela::std_detect::detect::cache::CACHE_WORDS; ++k)
      CACHE[k].store(saved_[k]);
    vela::core::str::simd::LEVEL.store(0);
  }
  ForcedFeatures(const ForcedFeatures&) = delete;
  ForcedFeatures& operator=(const ForcedFeatures&) = delete;

 private:
  static void store(const vela::std_detect::detect::cache::DetectedSet& set) {
    using vela::std_detect::detect::cache::CACHE;
    for (unsigned k = 0; k < vela::std_detect::detect::cache::CACHE_WORDS; ++k)
      CACHE[k].store(vela::std_detect::detect::cache::cache_word(set, k));
    vela::core::str::simd::LEVEL.store(0);
  }

  std::uint64_t saved_[vela::std_detect::detect::cache::CACHE_WORDS];
};

}  // namespace vela_test
