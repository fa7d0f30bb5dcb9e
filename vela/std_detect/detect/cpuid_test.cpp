// Detection rules on recorded cpuid/xgetbv answers, and on the running processor against the
// compiler's own detection and the kernel's flags.
#include "vela/std_detect/detect/cpuid.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "vela/std_detect/detect/arch/x86.h"
#include "vela/std_detect/detect/cache.h"

namespace {

using vela::u32;
using vela::u64;
using vela::std_detect::detect::arch::x86::Feature;
using vela::std_detect::detect::arch::x86::FEATURE_COUNT;
using vela::std_detect::detect::cache::cache_word;
using vela::std_detect::detect::cache::DetectedSet;
using vela::std_detect::detect::cpuid::CpuidResult;
using vela::std_detect::detect::cpuid::CpuidSource;
using vela::std_detect::detect::cpuid::detect_features;

// Lets the tables and setters below name an output register as data; `RecordedCpu::reg` maps each
// value to its CpuidResult field.
enum Reg { EAX, EBX, ECX, EDX };

// A processor described by recorded answers; leaves it was not given answer with zeros. It
// remembers which leaves detection read.
class RecordedCpu final : public CpuidSource {
 public:
  // `vendor` must hold at least twelve characters. They are packed lowest byte first into EBX, EDX
  // and ECX, the order `vendor_is` unpacks: "GenuineIntel" puts "Genu" in EBX, "ineI" in EDX and
  // "ntel" in ECX.
  RecordedCpu(const char* vendor, u32 max_leaf) {
    CpuidResult& l0 = leaves_[{0, 0}];
    l0.eax = max_leaf;
    u32* regs[3] = {&l0.ebx, &l0.edx, &l0.ecx};
    // The bytes can be combined with |= because the map creates the leaf with all registers zero.
    // Going through unsigned char keeps a byte above 127 from being sign-extended.
    for (int i = 0; i < 12; ++i)
      *regs[i / 4] |= u32{static_cast<unsigned char>(vendor[i])} << (8 * (i % 4));
  }

  // Every identification bit of every leaf detection reads, and an XCR0 enabling everything.
  static RecordedCpu everything(const char* vendor) {
    // 0x24 is the highest basic leaf detection reads, so each comparison with the highest leaf
    // passes.
    RecordedCpu cpu(vendor, 0x24);
    // Leaf 0 is left out on purpose: filling it with ones would overwrite the vendor and the
    // highest leaf set by the constructor.
    for (auto [leaf, sub] : std::vector<std::pair<u32, u32>>{
             {1, 0}, {7, 0}, {7, 1}, {0xD, 1}, {0x19, 0}, {0x1E, 1}, {0x24, 0}, {0x80000001, 0}})
      cpu.leaves_[{leaf, sub}] = {~0u, ~0u, ~0u, ~0u};
    // Detection only asks whether this answer is nonzero before it reads leaf 0x80000001.
    cpu.leaves_[{0x80000000, 0}].eax = 0x80000008;
    cpu.xcr0 = ~u64{0};
    return cpu;
  }

  // Changes one bit and keeps the rest of the register. A leaf without an answer is created with
  // zeros first, and `bit` must be below 32 for the shift to be defined.
  void set(u32 leaf, u32 sub, Reg r, u32 bit, bool on) {
    u32& v = reg(leaves_[{leaf, sub}], r);
    v = on ? v | (1u << bit) : v & ~(1u << bit);
  }
  // Replaces the whole register but not its neighbours, so setting EAX of leaf 0 lowers the
  // highest leaf without touching the vendor.
  void set_reg(u32 leaf, u32 sub, Reg r, u32 value) { reg(leaves_[{leaf, sub}], r) = value; }

  // The read is noted before the lookup, so a leaf with no recorded answer still counts as read.
  // Tests rely on this to show that a leaf was never asked for.
  CpuidResult cpuid(u32 leaf, u32 subleaf) const override {
    reads.insert({leaf, subleaf});
    auto it = leaves_.find({leaf, subleaf});
    return it == leaves_.end() ? CpuidResult{} : it->second;
  }
  u64 xgetbv(u32 xcr) const override {
    // Detection needs XCR0 alone; a request for another register fails the running test from here.
    EXPECT_EQ(xcr, 0u);
    ++xgetbv_reads;
    return xcr0;
  }

  // Zero by default, meaning no register state is enabled; `everything` turns all bits on.
  u64 xcr0 = 0;
  // Mutable because the CpuidSource methods are const. The records add up over repeated detections
  // on one object and are copied with it, so a check that a leaf was not read must come before a
  // later run that reads it.
  mutable std::set<std::pair<u32, u32>> reads;
  mutable int xgetbv_reads = 0;

 private:
  // Returns a reference into the leaf, so the setters write through it to the stored answer.
  static u32& reg(CpuidResult& l, Reg r) {
    return r == EAX ? l.eax : r == EBX ? l.ebx : r == ECX ? l.ecx : l.edx;
  }
  std::map<std::pair<u32, u32>, CpuidResult> leaves_;
};

bool has(const DetectedSet& s, Feature f) {
  return s.test(static_cast<u32>(static_cast<Feature::Value>(f)));
}

// A feature list with every feature named as the enumeration names it.
std::set<Feature::Value> features_of(const DetectedSet& s) {
  std::set<Feature::Value> out;
  // Looks only at numbers below FEATURE_COUNT. Stray bits above that would go unnoticed here, so
  // the first detection test checks them separately.
  for (u32 f = 0; f < FEATURE_COUNT; ++f)
    if (s.test(f)) out.insert(static_cast<Feature::Value>(f));
  return out;
}

constexpr u32 EXT = 0x80000001;

// Where each feature's identification bit lives.
struct Source {
  Feature::Value feature;
  u32 leaf, sub;
  Reg reg;
  u32 bit;
};
// This repeats the bit positions of cpuid.cpp independently, so a changed rule there needs a
// changed row here. Two features have no row: xsave follows from the AVX gate and has no bit of
// its own in the rules, and avx10_2 comes from a version field.
const Source SOURCES[] = {
    {Feature::aes, 1, 0, ECX, 25},
    {Feature::pclmulqdq, 1, 0, ECX, 1},
    {Feature::rdrand, 1, 0, ECX, 30},
    {Feature::rdseed, 7, 0, EBX, 18},
    {Feature::tsc, 1, 0, EDX, 4},
    {Feature::mmx, 1, 0, EDX, 23},
    {Feature::sse, 1, 0, EDX, 25},
    {Feature::sse2, 1, 0, EDX, 26},
    {Feature::sse3, 1, 0, ECX, 0},
    {Feature::ssse3, 1, 0, ECX, 9},
    {Feature::sse4_1, 1, 0, ECX, 19},
    {Feature::sse4_2, 1, 0, ECX, 20},
    {Feature::sse4a, EXT, 0, ECX, 6},
    {Feature::sha, 7, 0, EBX, 29},
    {Feature::avx, 1, 0, ECX, 28},
    {Feature::avx2, 7, 0, EBX, 5},
    {Feature::sha512, 7, 1, EAX, 0},
    {Feature::sm3, 7, 1, EAX, 1},
    {Feature::sm4, 7, 1, EAX, 2},
    {Feature::avx512f, 7, 0, EBX, 16},
    {Feature::avx512cd, 7, 0, EBX, 28},
    {Feature::avx512er, 7, 0, EBX, 27},
    {Feature::avx512pf, 7, 0, EBX, 26},
    {Feature::avx512bw, 7, 0, EBX, 30},
    {Feature::avx512dq, 7, 0, EBX, 17},
    {Feature::avx512vl, 7, 0, EBX, 31},
    {Feature::avx512ifma, 7, 0, EBX, 21},
    {Feature::avx512vbmi, 7, 0, ECX, 1},
    {Feature::avx512vpopcntdq, 7, 0, ECX, 14},
    {Feature::avx512vbmi2, 7, 0, ECX, 6},
    {Feature::gfni, 7, 0, ECX, 8},
    {Feature::vaes, 7, 0, ECX, 9},
    {Feature::vpclmulqdq, 7, 0, ECX, 10},
    {Feature::avx512vnni, 7, 0, ECX, 11},
    {Feature::avx512bitalg, 7, 0, ECX, 12},
    {Feature::avx512bf16, 7, 1, EAX, 5},
    {Feature::avx512vp2intersect, 7, 0, EDX, 8},
    {Feature::avx512fp16, 7, 0, EDX, 23},
    {Feature::avxifma, 7, 1, EAX, 23},
    {Feature::avxneconvert, 7, 1, EDX, 5},
    {Feature::avxvnni, 7, 1, EAX, 4},
    {Feature::avxvnniint16, 7, 1, EDX, 10},
    {Feature::avxvnniint8, 7, 1, EDX, 4},
    {Feature::amx_tile, 7, 0, EDX, 24},
    {Feature::amx_int8, 7, 0, EDX, 25},
    {Feature::amx_bf16, 7, 0, EDX, 22},
    {Feature::amx_fp16, 7, 1, EAX, 21},
    {Feature::amx_complex, 7, 1, EDX, 8},
    {Feature::amx_avx512, 0x1E, 1, EAX, 7},
    {Feature::amx_fp8, 0x1E, 1, EAX, 4},
    {Feature::amx_movrs, 0x1E, 1, EAX, 8},
    {Feature::amx_tf32, 0x1E, 1, EAX, 6},
    {Feature::amx_transpose, 0x1E, 1, EAX, 5},
    {Feature::apxf, 7, 1, EDX, 21},
    {Feature::f16c, 1, 0, ECX, 29},
    {Feature::fma, 1, 0, ECX, 12},
    {Feature::bmi1, 7, 0, EBX, 3},
    {Feature::bmi2, 7, 0, EBX, 8},
    {Feature::lzcnt, EXT, 0, ECX, 5},
    {Feature::tbm, EXT, 0, ECX, 21},
    {Feature::popcnt, 1, 0, ECX, 23},
    {Feature::fxsr, 1, 0, EDX, 24},
    {Feature::xsaveopt, 0xD, 1, EAX, 0},
    {Feature::xsaves, 0xD, 1, EAX, 3},
    {Feature::xsavec, 0xD, 1, EAX, 1},
    {Feature::cmpxchg16b, 1, 0, ECX, 13},
    {Feature::kl, 0x19, 0, EBX, 0},
    {Feature::widekl, 0x19, 0, EBX, 2},
    {Feature::adx, 7, 0, EBX, 19},
    {Feature::rtm, 7, 0, EBX, 11},
    {Feature::movbe, 1, 0, ECX, 22},
    {Feature::movrs, 7, 1, EAX, 31},
    {Feature::ermsb, 7, 0, EBX, 9},
    {Feature::xop, EXT, 0, ECX, 11},
    {Feature::avx10_1, 7, 1, EDX, 19},
};

// The features that disappear together when the AVX-512 gate closes. amx_avx512 is not among them,
// because it sits behind the AMX gate.
const std::set<Feature::Value> AVX512 = {
    Feature::avx512f,         Feature::avx512cd,    Feature::avx512er,
    Feature::avx512pf,        Feature::avx512bw,    Feature::avx512dq,
    Feature::avx512vl,        Feature::avx512ifma,  Feature::avx512vbmi,
    Feature::avx512vpopcntdq, Feature::avx512vbmi2, Feature::avx512vnni,
    Feature::avx512bitalg,    Feature::avx512bf16,  Feature::avx512vp2intersect,
    Feature::avx512fp16};

// A processor with every bit on reports every feature; each identification bit, turned off
// alone, takes away its own feature, and only the features that need it.
TEST(Detection, EachFeatureFollowsItsIdentificationBit) {
  // The vendor matters: sse4a, tbm and xop need this one or HygonGenuine, and under GenuineIntel
  // clearing the avx bit would also remove bmi1 and bmi2.
  const RecordedCpu all = RecordedCpu::everything("AuthenticAMD");
  const std::set<Feature::Value> everything = features_of(detect_features(all));
  EXPECT_EQ(everything.size(), FEATURE_COUNT);
  const DetectedSet full = detect_features(all);
  std::set<Feature::Value> sourced;
  for (const Source& s : SOURCES) sourced.insert(s.feature);
  // The set drops duplicates, so a missing or repeated row in SOURCES makes this count fall short
  // of 75.
  EXPECT_EQ(sourced.size(), FEATURE_COUNT - 2);  // all but xsave and avx10.2
  for (u32 bit = FEATURE_COUNT; bit < 128; ++bit) EXPECT_FALSE(full.test(bit)) << bit;

  for (const Source& s : SOURCES) {
    // A fresh copy for each row keeps exactly one bit off at a time.
    RecordedCpu cpu = all;
    cpu.set(s.leaf, s.sub, s.reg, s.bit, false);
    std::set<Feature::Value> want = everything;
    // Clearing avx removes avx alone: avx2 and its relatives are gated by XCR0 and not by the avx
    // bit, so they stay in the expected set.
    want.erase(s.feature);
    // FMA and F16C are part of the AVX-512 gate.
    if (s.feature == Feature::fma || s.feature == Feature::f16c)
      for (Feature::Value f : AVX512) want.erase(f);
    // Leaf 24h, which holds the version, is consulted only when the avx10_1 bit is on.
    if (s.feature == Feature::avx10_1) want.erase(Feature::avx10_2);
    EXPECT_EQ(features_of(detect_features(cpu)), want) << Feature(s.feature).to_str().data();
  }
}

TEST(Detection, HighestLeafZeroReportsNothingAndReadsNothingElse) {
  RecordedCpu cpu = RecordedCpu::everything("GenuineIntel");
  // The other leaves still answer with all ones, so an empty result can only come from the early
  // return.
  cpu.set_reg(0, 0, EAX, 0);
  const DetectedSet set = detect_features(cpu);
  EXPECT_TRUE(features_of(set).empty());
  EXPECT_EQ(cpu.reads, (std::set<std::pair<u32, u32>>{{0, 0}}));
  EXPECT_EQ(cpu.xgetbv_reads, 0);
  // Even an empty set is stored with the marker. Without it the words would be 0, which
  // `cache::test` takes as not yet filled, and every query would detect again.
  for (u32 k = 0; k < 3; ++k) EXPECT_EQ(cache_word(set, k), u64{1} << 63) << k;
}

TEST(Detection, WithoutXsaveOrOsxsaveNoGatedFeatureAndNoXgetbv) {
  // Bit 26 is XSAVE and bit 27 is OSXSAVE. Each is cleared alone, because either one missing must
  // close the gate.
  for (u32 bit : {26u, 27u}) {
    RecordedCpu cpu = RecordedCpu::everything("GenuineIntel");
    cpu.set(1, 0, ECX, bit, false);
    const DetectedSet set = detect_features(cpu);
    // On a real processor xgetbv faults without these bits, so having the features absent is not
    // enough: the read itself must not happen.
    EXPECT_EQ(cpu.xgetbv_reads, 0);
    for (Feature f : {Feature::avx, Feature::avx2, Feature::xsave, Feature::avx512f,
                      Feature::amx_tile, Feature::apxf, Feature::avx10_1})
      EXPECT_FALSE(has(set, f)) << f.to_str().data();
    EXPECT_TRUE(has(set, Feature::sse4_2));
    // Without AVX this vendor's BMI bits do not count.
    EXPECT_FALSE(has(set, Feature::bmi1));
  }
}

TEST(Detection, XcrWithoutAvxStateTurnsOffEverythingAvx) {
  RecordedCpu cpu = RecordedCpu::everything("AuthenticAMD");
  // The gate needs both bits of 0x6, and 0x3 & 0x6 is 0x2. A test for any nonzero bit would
  // wrongly pass this value.
  cpu.xcr0 = 0x3;  // x87 and SSE state only
  const DetectedSet set = detect_features(cpu);
  for (Feature f : {Feature::avx, Feature::avx2, Feature::fma, Feature::xsave, Feature::xsaveopt})
    EXPECT_FALSE(has(set, f)) << f.to_str().data();
  for (Feature::Value f : AVX512) EXPECT_FALSE(has(set, f)) << Feature(f).to_str().data();
  // f16c, vaes and gfni belong to the base group, so the missing AVX state does not remove them.
  for (Feature f : {Feature::sse4_2, Feature::aes, Feature::f16c, Feature::vaes, Feature::gfni})
    EXPECT_TRUE(has(set, f)) << f.to_str().data();
}

TEST(Detection, XcrWithoutZmmStateHasAvx2ButNoAvx512) {
  RecordedCpu cpu = RecordedCpu::everything("GenuineIntel");
  // Each value keeps SSE and AVX state but fails the 0xE0 mask: 0x7 has none of bits 5 to 7, 0x67
  // lacks bit 7, 0xA7 lacks bit 6 and 0xC7 lacks bit 5.
  for (u64 xcr0 : {0x7ull, 0x67ull, 0xA7ull, 0xC7ull}) {
    cpu.xcr0 = xcr0;
    const DetectedSet set = detect_features(cpu);
    EXPECT_TRUE(has(set, Feature::avx2)) << xcr0;
    for (Feature::Value f : AVX512) EXPECT_FALSE(has(set, f)) << Feature(f).to_str().data();
  }
  // 0xE7 is 0x7 with all three mask bits added; nothing else about the processor changes.
  cpu.xcr0 = 0xE7;
  EXPECT_TRUE(has(detect_features(cpu), Feature::avx512f));
}

TEST(Detection, AmxAndApxFollowTheirStateBits) {
  RecordedCpu cpu = RecordedCpu::everything("GenuineIntel");
  // 0x20000 is bit 17 alone, while the AMX gate needs bits 17 and 18 together. amx_fp8 is checked
  // as well because its identification bit comes from leaf 1Eh instead of leaf 7.
  cpu.xcr0 = 0xE7 | 0x20000;  // tile configuration without tile data
  DetectedSet set = detect_features(cpu);
  EXPECT_FALSE(has(set, Feature::amx_tile));
  EXPECT_FALSE(has(set, Feature::amx_fp8));
  EXPECT_FALSE(has(set, Feature::apxf));
  cpu.xcr0 = 0xE7 | 0x60000;
  set = detect_features(cpu);
  EXPECT_TRUE(has(set, Feature::amx_tile));
  EXPECT_TRUE(has(set, Feature::amx_fp8));
  EXPECT_FALSE(has(set, Feature::apxf));
  // Bit 19 without bits 17 and 18 shows that the APX gate does not depend on the AMX one.
  cpu.xcr0 = 0xE7 | 0x80000;
  set = detect_features(cpu);
  EXPECT_FALSE(has(set, Feature::amx_tile));
  EXPECT_TRUE(has(set, Feature::apxf));

  // Leaf 1Eh only past its number.
  RecordedCpu old = RecordedCpu::everything("GenuineIntel");
  // One below 0x1E. The features identified by leaf 7 remain, and those of leaf 1Eh vanish
  // although that leaf still holds all ones.
  old.set_reg(0, 0, EAX, 0x1D);
  set = detect_features(old);
  EXPECT_TRUE(has(set, Feature::amx_tile));
  EXPECT_FALSE(has(set, Feature::amx_avx512));
  EXPECT_EQ(old.reads.count({0x1E, 1}), 0u);
}

TEST(Detection, IntelWithoutAvxLosesBmiButAmdKeepsIt) {
  struct Case {
    const char* vendor;
    bool avx;
    bool bmi;
  };
  const Case cases[] = {
      {"GenuineIntel", false, false}, {"GenuineIntel", true, true},  {"AuthenticAMD", false, true},
      {"AuthenticAMD", true, true},   {"HygonGenuine", false, true},
  };
  for (const Case& c : cases) {
    RecordedCpu cpu = RecordedCpu::everything(c.vendor);
    // XCR0 stays fully enabled and only the avx identification bit varies, so the loss of BMI
    // comes from the vendor rule at the end of detection, which looks at whether avx was reported.
    cpu.set(1, 0, ECX, 28, c.avx);
    const DetectedSet set = detect_features(cpu);
    EXPECT_EQ(has(set, Feature::bmi1), c.bmi) << c.vendor << " avx " << c.avx;
    EXPECT_EQ(has(set, Feature::bmi2), c.bmi) << c.vendor << " avx " << c.avx;
  }
}

TEST(Detection, AmdOnlyExtensionsNeedAnAmdVendor) {
  struct Case {
    const char* vendor;
    bool expected;
  };
  // The last entry differs from the first only in the case of its final letter, so a comparison
  // that stops before the twelfth byte would accept it.
  const Case cases[] = {{"AuthenticAMD", true},
                        {"HygonGenuine", true},
                        {"GenuineIntel", false},
                        {"CentaurHauls", false},
                        {"AuthenticAMd", false}};
  for (const Case& c : cases) {
    const DetectedSet set = detect_features(RecordedCpu::everything(c.vendor));
    for (Feature f : {Feature::sse4a, Feature::tbm, Feature::xop})
      EXPECT_EQ(has(set, f), c.expected) << c.vendor << " " << f.to_str().data();
  }
}

TEST(Detection, XsaveFamilyNeedsLeafThirteen) {
  RecordedCpu cpu = RecordedCpu::everything("GenuineIntel");
  // Leaf 0Dh is read only when the highest leaf is above 12, so 12 and 13 are the two sides of the
  // boundary. xsave itself needs just the AVX gate and is present on both.
  cpu.set_reg(0, 0, EAX, 12);
  DetectedSet set = detect_features(cpu);
  EXPECT_TRUE(has(set, Feature::xsave));
  EXPECT_FALSE(has(set, Feature::xsaveopt));
  EXPECT_FALSE(has(set, Feature::xsavec));
  EXPECT_FALSE(has(set, Feature::xsaves));
  EXPECT_EQ(cpu.reads.count({0xD, 1}), 0u);

  cpu.set_reg(0, 0, EAX, 13);
  // Only bit 1 is on, which must yield xsavec and neither of its neighbours, so the three bits
  // cannot be mixed up.
  cpu.set_reg(0xD, 1, EAX, 0b0010);
  set = detect_features(cpu);
  EXPECT_TRUE(has(set, Feature::xsave));
  EXPECT_FALSE(has(set, Feature::xsaveopt));
  EXPECT_TRUE(has(set, Feature::xsavec));
  EXPECT_FALSE(has(set, Feature::xsaves));
}

TEST(Detection, Avx10VersionDecidesAvx10_2) {
  struct Case {
    bool cpuid_bit;
    u32 ebx;
    bool v1, v2;
  };
  // The version field is EBX[7:0], and `ebx & 0xFE` is nonzero exactly when it is at least 2: 1
  // gives 0, 2 gives 2, 0x80 gives 0x80, and 0x101 gives 0 because its low byte is 1.
  const Case cases[] = {
      {true, 1, true, false},     {true, 2, true, true}, {true, 0x80, true, true},
      {true, 0x101, true, false},  // bits above the version field do not count
      {false, 2, false, false},
  };
  for (const Case& c : cases) {
    RecordedCpu cpu = RecordedCpu::everything("GenuineIntel");
    cpu.set(7, 1, EDX, 19, c.cpuid_bit);
    cpu.set_reg(0x24, 0, EBX, c.ebx);
    const DetectedSet set = detect_features(cpu);
    EXPECT_EQ(has(set, Feature::avx10_1), c.v1) << c.ebx;
    EXPECT_EQ(has(set, Feature::avx10_2), c.v2) << c.ebx;
    // The version leaf is read exactly when the AVX10 bit announces it.
    EXPECT_EQ(cpu.reads.count({0x24, 0}), c.cpuid_bit ? 1u : 0u);
  }
}

TEST(Detection, KeyLockerLeafOnlyWhenAnnounced) {
  RecordedCpu cpu = RecordedCpu::everything("GenuineIntel");
  // Leaf 19h keeps its all-ones answer, so only the cleared announcement bit can make both
  // features absent.
  cpu.set(7, 0, ECX, 23, false);
  const DetectedSet set = detect_features(cpu);
  EXPECT_FALSE(has(set, Feature::kl));
  EXPECT_FALSE(has(set, Feature::widekl));
  EXPECT_EQ(cpu.reads.count({0x19, 0}), 0u);
}

TEST(Detection, LeafSevenOnlyPastItsNumber) {
  RecordedCpu cpu = RecordedCpu::everything("AuthenticAMD");
  // With leaf 7 out of range detection works on zeros for it, so avx2 and bmi1 are absent. avx
  // comes from leaf 1, and sse4a from the extended range, which has its own presence check.
  cpu.set_reg(0, 0, EAX, 6);
  const DetectedSet set = detect_features(cpu);
  EXPECT_EQ(cpu.reads.count({7, 0}), 0u);
  EXPECT_FALSE(has(set, Feature::avx2));
  EXPECT_FALSE(has(set, Feature::bmi1));
  EXPECT_TRUE(has(set, Feature::avx));
  EXPECT_TRUE(has(set, Feature::sse4a));
}

// Feature n is bit n mod 63 of word n div 63, each word with its marker bit.
TEST(CacheWords, LayoutAndMarker) {
  DetectedSet fxsr_only;
  // Number 63 is the first feature of word 1. With 64 features to a word it would fall on bit 63
  // of word 0 and be confused with the marker.
  fxsr_only.set(Feature::fxsr);
  EXPECT_EQ(static_cast<u32>(Feature::fxsr), 63u);
  EXPECT_EQ(cache_word(fxsr_only, 0), u64{1} << 63);
  EXPECT_EQ(cache_word(fxsr_only, 1), (u64{1} << 63) | 1);
  EXPECT_EQ(cache_word(fxsr_only, 2), u64{1} << 63);

  const DetectedSet full = detect_features(RecordedCpu::everything("AuthenticAMD"));
  // The 63 lowest features plus the marker fill the word completely.
  EXPECT_EQ(cache_word(full, 0), ~u64{0});
  // 77 - 63 leaves 14 features for this word, so its low 14 bits are on (0x3FFF) together with the
  // marker.
  EXPECT_EQ(cache_word(full, 1), (u64{1} << 63) | ((u64{1} << (FEATURE_COUNT - 63)) - 1));
  EXPECT_EQ(cache_word(full, 2), u64{1} << 63);
}

TEST(FeatureNames, ToStrAndTheClosingValue) {
  // Pins the size of the enumeration; adding a feature means updating this number as well as both
  // lists in x86.h.
  EXPECT_EQ(FEATURE_COUNT, 77u);
  struct Case {
    Feature f;
    const char* name;
  };
  // The samples include the first and last features and names with a dot or a hyphen. A name left
  // out or added midway would shift the later entries and show at "xop".
  const Case cases[] = {{Feature::aes, "aes"},           {Feature::sse4_1, "sse4.1"},
                        {Feature::amx_tile, "amx-tile"}, {Feature::avx10_2, "avx10.2"},
                        {Feature::fxsr, "fxsr"},         {Feature::xop, "xop"}};
  for (const Case& c : cases)
    EXPECT_STREQ(std::string(c.f.to_str().data(), c.f.to_str().len()).c_str(), c.name);
  std::set<std::string> distinct;
  for (u32 f = 0; f < FEATURE_COUNT; ++f) {
    vela::Str s = Feature(static_cast<Feature::Value>(f)).to_str();
    distinct.insert(std::string(s.data(), s.len()));
  }
  // A name entered twice in the table would make the set smaller than the number of features.
  EXPECT_EQ(distinct.size(), FEATURE_COUNT);
}

}  // namespace
