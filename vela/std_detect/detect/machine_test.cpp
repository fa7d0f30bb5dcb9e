// Detection on the running processor: the cache, the feature query and the C++ front end
// agree with the compiler's own detection and with the kernel's flags in /proc/cpuinfo; and
// the closing feature value panics.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "vela/detect.h"
#include "vela/std/panic/catch_unwind.h"
#include "vela/std/panicking/hook.h"
#include "vela/std/panicking/payloads.h"
#include "vela/std_detect/detect/arch/x86.h"
#include "vela/std_detect/detect/cache.h"
#include "vela/std_detect/detect/cpuid.h"

namespace {

using vela::u32;
using vela::u64;
using vela::std_detect::detect::arch::x86::Feature;
using vela::std_detect::detect::arch::x86::is_detected;
namespace cache = vela::std_detect::detect::cache;

// Runs detection directly through MachineCpuid and again through the cache, then compares the two.
// detect_and_initialize has to come before the loops, because they read the CACHE words as they
// stand.
TEST(MachineDetection, CacheHoldsWhatDetectionFinds) {
  const cache::DetectedSet set = vela::std_detect::detect::cpuid::detect_features(
      vela::std_detect::detect::cpuid::MachineCpuid());
  EXPECT_EQ(cache::detect_and_initialize(), set);
  for (u32 k = 0; k < cache::CACHE_WORDS; ++k) {
    // The whole word is compared, marker included: the next check wants INITIALIZED in the stored
    // word, so cache_word has to set it as well.
    EXPECT_EQ(cache::CACHE[k].load(), cache::cache_word(set, k)) << k;
    // The marker must be there even when a word's feature bits are all clear.
    EXPECT_NE(cache::CACHE[k].load() & cache::INITIALIZED, 0u);
  }
  for (u32 f = 0; f < 128; ++f) EXPECT_EQ(cache::test(f), set.test(f)) << f;
  // Every x86-64 processor has these.
  for (Feature f : {Feature::sse, Feature::sse2, Feature::fxsr, Feature::tsc})
    EXPECT_TRUE(is_detected(f)) << f.to_str().data();
}

// Detection deliberately reports no BMI1/BMI2 on one vendor's processors without AVX, which
// the other sources still list.
bool bmi_quirk_applies(Feature f) {
  // The vendor is not looked at, so without AVX both features go unchecked on every processor.
  // With AVX, or for any other feature, the result is false and the comparison stands.
  return (f == Feature::bmi1 || f == Feature::bmi2) && !is_detected(Feature::avx);
}

// The compiler's run-time detection, where it knows the feature by a name.
TEST(MachineDetection, AgreesWithTheCompilersDetection) {
  // Fills the data __builtin_cpu_supports reads; it comes before the table because the entries
  // make their queries while the array is being built.
  __builtin_cpu_init();
  struct Case {
    Feature feature;
    bool compiler;
  };
// __builtin_cpu_supports accepts only a string literal, so a loop over stored names could not call
// it; the macro places one call in each entry instead. Its result is an int that need not be 1,
// hence the != 0. VELA_CASE(bmi1, "bmi") gives Case{Feature::bmi1, __builtin_cpu_supports("bmi")
// != 0}.
#define VELA_CASE(ours, theirs)                        \
  Case {                                               \
    Feature::ours, __builtin_cpu_supports(theirs) != 0 \
  }
  // A name the compiler does not know stops the build rather than answering false, so an entry may
  // stand above the #if only when both compilers accept its spelling.
  const Case cases[] = {
    VELA_CASE(mmx, "mmx"),
    VELA_CASE(popcnt, "popcnt"),
    VELA_CASE(sse, "sse"),
    VELA_CASE(sse2, "sse2"),
    VELA_CASE(sse3, "sse3"),
    VELA_CASE(ssse3, "ssse3"),
    VELA_CASE(sse4_1, "sse4.1"),
    VELA_CASE(sse4_2, "sse4.2"),
    VELA_CASE(avx, "avx"),
    VELA_CASE(avx2, "avx2"),
    VELA_CASE(sse4a, "sse4a"),
    VELA_CASE(xop, "xop"),
    VELA_CASE(fma, "fma"),
    VELA_CASE(avx512f, "avx512f"),
    VELA_CASE(bmi1, "bmi"),
    VELA_CASE(bmi2, "bmi2"),
    VELA_CASE(aes, "aes"),
    VELA_CASE(pclmulqdq, "pclmul"),
    VELA_CASE(avx512vl, "avx512vl"),
    VELA_CASE(avx512bw, "avx512bw"),
    VELA_CASE(avx512dq, "avx512dq"),
    VELA_CASE(avx512cd, "avx512cd"),
    VELA_CASE(avx512er, "avx512er"),
    VELA_CASE(avx512pf, "avx512pf"),
    VELA_CASE(avx512vbmi, "avx512vbmi"),
    VELA_CASE(avx512ifma, "avx512ifma"),
    VELA_CASE(avx512vpopcntdq, "avx512vpopcntdq"),
    VELA_CASE(avx512vbmi2, "avx512vbmi2"),
    VELA_CASE(gfni, "gfni"),
    VELA_CASE(vpclmulqdq, "vpclmulqdq"),
    VELA_CASE(avx512vnni, "avx512vnni"),
    VELA_CASE(avx512bitalg, "avx512bitalg"),
    VELA_CASE(avx512bf16, "avx512bf16"),
    VELA_CASE(avx512vp2intersect, "avx512vp2intersect"),
#if !defined(__clang__)
    // Names only GCC's detection knows.
    VELA_CASE(avx512fp16, "avx512fp16"),
    VELA_CASE(vaes, "vaes"),
    VELA_CASE(sha, "sha"),
    VELA_CASE(rdrand, "rdrnd"),
    VELA_CASE(rdseed, "rdseed"),
    VELA_CASE(adx, "adx"),
    VELA_CASE(lzcnt, "lzcnt"),
    VELA_CASE(movbe, "movbe"),
    VELA_CASE(f16c, "f16c"),
    VELA_CASE(xsave, "xsave"),
    VELA_CASE(xsaveopt, "xsaveopt"),
    VELA_CASE(xsavec, "xsavec"),
    VELA_CASE(xsaves, "xsaves"),
    VELA_CASE(cmpxchg16b, "cmpxchg16b"),
    VELA_CASE(fxsr, "fxsave"),
    VELA_CASE(rtm, "rtm"),
    VELA_CASE(avxvnni, "avxvnni"),
    VELA_CASE(amx_tile, "amx-tile"),
    VELA_CASE(amx_int8, "amx-int8"),
    VELA_CASE(amx_bf16, "amx-bf16"),
    VELA_CASE(tbm, "tbm"),
    VELA_CASE(kl, "kl"),
    VELA_CASE(widekl, "widekl"),
#endif
  };
#undef VELA_CASE
  for (const Case& c : cases)
    EXPECT_EQ(is_detected(c.feature), c.compiler) << c.feature.to_str().data();
}

// Gives the words after the colon of the first flags line, so "flags : fpu vme" yields {"fpu",
// "vme"}. The set is empty when the file cannot be opened or has no such line.
std::set<std::string> cpuinfo_flags() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    // rfind with position 0 can match only at the start of the line, so a line such as "vmx flags"
    // is passed over.
    if (line.rfind("flags", 0) != 0) continue;
    // Without a colon, find gives npos and adding 1 wraps to 0, so the whole line would be split.
    std::istringstream words(line.substr(line.find(':') + 1));
    std::set<std::string> flags;
    for (std::string w; words >> w;) flags.insert(w);
    // Later processors' lines are not read; the first one speaks for all.
    return flags;
  }
  return {};
}

// The kernel's names for the features it reports (the ones its flag list has long carried).
TEST(MachineDetection, AgreesWithProcCpuinfo) {
  const std::set<std::string> flags = cpuinfo_flags();
  // An empty set would otherwise read as every feature being absent and fail for those the
  // processor has.
  if (flags.empty()) GTEST_SKIP() << "no flags line in /proc/cpuinfo";
  // The spelling must be the kernel's own, which can be quite different: sse3 is "pni", lzcnt is
  // "abm", cmpxchg16b is "cx16". A misspelt flag is never found and so counts as an absent
  // feature.
  const std::pair<Feature, const char*> names[] = {
      {Feature::aes, "aes"},
      {Feature::pclmulqdq, "pclmulqdq"},
      {Feature::rdrand, "rdrand"},
      {Feature::rdseed, "rdseed"},
      {Feature::tsc, "tsc"},
      {Feature::mmx, "mmx"},
      {Feature::sse, "sse"},
      {Feature::sse2, "sse2"},
      {Feature::sse3, "pni"},
      {Feature::ssse3, "ssse3"},
      {Feature::sse4_1, "sse4_1"},
      {Feature::sse4_2, "sse4_2"},
      {Feature::sse4a, "sse4a"},
      {Feature::sha, "sha_ni"},
      {Feature::avx, "avx"},
      {Feature::avx2, "avx2"},
      {Feature::avx512f, "avx512f"},
      {Feature::avx512cd, "avx512cd"},
      {Feature::avx512er, "avx512er"},
      {Feature::avx512pf, "avx512pf"},
      {Feature::avx512bw, "avx512bw"},
      {Feature::avx512dq, "avx512dq"},
      {Feature::avx512vl, "avx512vl"},
      {Feature::avx512ifma, "avx512ifma"},
      {Feature::avx512vbmi, "avx512vbmi"},
      {Feature::avx512vpopcntdq, "avx512_vpopcntdq"},
      {Feature::avx512vbmi2, "avx512_vbmi2"},
      {Feature::gfni, "gfni"},
      {Feature::vaes, "vaes"},
      {Feature::vpclmulqdq, "vpclmulqdq"},
      {Feature::avx512vnni, "avx512_vnni"},
      {Feature::avx512bitalg, "avx512_bitalg"},
      {Feature::avx512bf16, "avx512_bf16"},
      {Feature::avx512vp2intersect, "avx512_vp2intersect"},
      {Feature::avx512fp16, "avx512_fp16"},
      {Feature::avxvnni, "avx_vnni"},
      {Feature::amx_tile, "amx_tile"},
      {Feature::amx_int8, "amx_int8"},
      {Feature::amx_bf16, "amx_bf16"},
      {Feature::f16c, "f16c"},
      {Feature::fma, "fma"},
      {Feature::bmi1, "bmi1"},
      {Feature::bmi2, "bmi2"},
      {Feature::lzcnt, "abm"},
      {Feature::tbm, "tbm"},
      {Feature::popcnt, "popcnt"},
      {Feature::fxsr, "fxsr"},
      {Feature::xsave, "xsave"},
      {Feature::xsaveopt, "xsaveopt"},
      {Feature::xsaves, "xsaves"},
      {Feature::xsavec, "xsavec"},
      {Feature::cmpxchg16b, "cx16"},
      {Feature::adx, "adx"},
      {Feature::rtm, "rtm"},
      {Feature::movbe, "movbe"},
      {Feature::ermsb, "erms"},
      {Feature::xop, "xop"},
  };
  for (const auto& [feature, flag] : names) {
    if (bmi_quirk_applies(feature)) continue;
    // Whole words are looked up, so "sse" is not satisfied by "sse2". The check works both ways: a
    // feature detected but not listed fails just like one listed but not detected.
    EXPECT_EQ(is_detected(feature), flags.count(flag) == 1) << feature.to_str().data();
  }
}

TEST(FrontEnd, QueriesByNameAgreeWithTheCache) {
  EXPECT_TRUE(vela::is_x86_feature_detected("sse2"));
  EXPECT_EQ(vela::is_x86_feature_detected("avx2"), is_detected(Feature::avx2));
  EXPECT_EQ(vela::is_x86_feature_detected("sse4.1"), is_detected(Feature::sse4_1));
  EXPECT_EQ(vela::is_x86_feature_detected("avx512bw"), is_detected(Feature::avx512bw));
  EXPECT_EQ(vela::is_x86_feature_detected("amx-tile"), is_detected(Feature::amx_tile));
  EXPECT_EQ(vela::is_x86_feature_detected("xop"), is_detected(Feature::xop));
  // Resolved while compiling, so these check the mapping from name to feature whatever processor
  // runs the test.
  static_assert(vela::X86FeatureName("avx10.2").feature() == Feature::avx10_2);
  static_assert(vela::X86FeatureName("aes").feature() == Feature::aes);
}

TEST(FeatureNames, ClosingValuePanics) {
  std::string file;
  unsigned line = 0;
  // The hook holds references to file and line, so it is taken out again right after the panic,
  // before an assertion can leave the test and end their lifetime.
  vela::std::panicking::set_hook(
      vela::std::panicking::Hook::make([&](const vela::std::panic::PanicHookInfo& info) {
        file.assign(info.location().file.data(), info.location().file.len());
        line = info.location().line;
      }));
  auto r = vela::std::panic::catch_unwind([] { (void)Feature(Feature::_last).to_str(); });
  (void)vela::std::panicking::take_hook();
  // Fatal, because the lines below read r.error(), which has a meaning only if the call panicked.
  ASSERT_TRUE(r.is_err());
  // msg borrows its text from the payload inside r, so r must outlive it.
  vela::Str msg =
      vela::std::panicking::payload_as_str(vela::core::panic::AnyRef::of_box(r.error()));
  EXPECT_EQ(std::string(msg.data(), msg.len()), "internal error: entered unreachable code");
  // Reported where the library raises it.
  EXPECT_EQ(file, "vela/std_detect/detect/arch/x86.cpp");
  // line starts at 0, so a larger value shows that the hook ran. The exact number is left open so
  // that edits to x86.cpp do not break the test.
  EXPECT_GT(line, 0u);
}

}  // namespace
