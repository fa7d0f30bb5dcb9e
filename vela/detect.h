// Processor feature queries for C++ programs:
//
//   if (vela::is_x86_feature_detected("avx2")) use_the_avx2_path();
//
// The name is checked at compile time against the feature names ("sse4.1", "avx512bw",
// "amx-tile", ...); a misspelt one is a compile error naming
// is_x86_feature_detected_error_unknown_feature_name. At run time a query is one relaxed load
// of the feature cache and a bit test; the first query in the process fills the cache.
#pragma once

#include "vela/std_detect/detect/arch/x86.h"
#include "vela/types.h"

namespace vela {

namespace detect_diagnostics {
// Never defined: reaching it while the name is checked is the compile error.
void is_x86_feature_detected_error_unknown_feature_name();
}  // namespace detect_diagnostics

// A feature named by a string literal, resolved to its number at compile time.
class X86FeatureName {
 public:
  template <usize N>
  consteval X86FeatureName(const char (&name)[N])  // NOLINT: implicit, so a literal converts
      : feature_(lookup(name, N - 1)) {}

  constexpr std_detect::detect::arch::x86::Feature feature() const { return feature_; }

 private:
  using Feature = std_detect::detect::arch::x86::Feature;

  static consteval Feature lookup(const char* name, usize len) {
    for (usize f = 0; f < std_detect::detect::arch::x86::FEATURE_COUNT; ++f) {
      const char* known = std_detect::detect::arch::x86::FEATURE_NAMES[f];
      usize i = 0;
      while (i < len && known[i] != '\0' && known[i] == name[i]) ++i;
      if (i == len && known[i] == '\0') return static_cast<Feature::Value>(f);
    }
    detect_diagnostics::is_x86_feature_detected_error_unknown_feature_name();
    return Feature::_last;
  }

  Feature feature_;
};

// Whether the processor and the operating system support the named feature.
inline bool is_x86_feature_detected(X86FeatureName name) {
  return std_detect::detect::arch::x86::is_detected(name.feature());
}

}  // namespace vela
