// The detection rules.
//
// Leaf L, subleaf S, register R, bit b are written L.S R[b] below; "ext" is 80000001h ECX.
// Features fall into groups by what they need besides their identification bit:
//   base      nothing;
//   AMD       a vendor of "AuthenticAMD" or "HygonGenuine";
//   AVX       XSAVE and OSXSAVE, and XCR0 saving SSE and AVX state (bits 1 and 2);
//   AVX-512   the AVX gate, XCR0 saving opmask and upper ZMM state (bits 5-7), and 1 ECX[12]
//             and ECX[29];
//   AMX       XSAVE and OSXSAVE, and XCR0 saving tile configuration and data (bits 17, 18);
//   APX       XSAVE and OSXSAVE, and XCR0 saving the extended registers (bit 19);
//   AVX10     XSAVE and OSXSAVE.

#include "vela/std_detect/detect/cpuid.h"

#include "vela/std_detect/detect/arch/x86.h"

namespace vela::std_detect::detect::cpuid {

namespace {

using arch::x86::Feature;

constexpr bool bit(u32 reg, u32 b) {
  return (reg >> b) & 1;
}

constexpr u64 XCR0_SSE_AVX = 0x6;
constexpr u64 XCR0_AVX512 = 0xE0;
constexpr u64 XCR0_AMX = 0x60000;
constexpr u64 XCR0_APX = 0x80000;

// Collects features into the set.
class Builder {
 public:
  void enable_if(bool present, Feature f) {
    if (present) set_.set(static_cast<u32>(static_cast<Feature::Value>(f)));
  }
  void disable(Feature f) { set_.clear(static_cast<u32>(static_cast<Feature::Value>(f))); }
  bool has(Feature f) const { return set_.test(static_cast<u32>(static_cast<Feature::Value>(f))); }
  cache::DetectedSet set() const { return set_; }

 private:
  cache::DetectedSet set_;
};

// The twelve vendor bytes of leaf 0, in EBX, EDX, ECX order.
bool vendor_is(const CpuidResult& leaf0, const char (&name)[13]) {
  const u32 regs[3] = {leaf0.ebx, leaf0.edx, leaf0.ecx};
  for (u32 i = 0; i < 12; ++i)
    if (static_cast<char>(regs[i / 4] >> (8 * (i % 4))) != name[i]) return false;
  return true;
}

}  // namespace

cache::DetectedSet detect_features(const CpuidSource& cpu) {
  Builder b;
  const CpuidResult leaf0 = cpu.cpuid(0, 0);
  const u32 max_leaf = leaf0.eax;
  if (max_leaf == 0) return b.set();

  const CpuidResult leaf1 = cpu.cpuid(1, 0);
  const u32 ecx1 = leaf1.ecx, edx1 = leaf1.edx;
  CpuidResult leaf7, leaf7_1;
  if (max_leaf >= 7) {
    leaf7 = cpu.cpuid(7, 0);
    leaf7_1 = cpu.cpuid(7, 1);
  }
  const u32 ebx7 = leaf7.ebx, ecx7 = leaf7.ecx, edx7 = leaf7.edx;
  const u32 eax7_1 = leaf7_1.eax, edx7_1 = leaf7_1.edx;
  const u32 ext = cpu.cpuid(0x80000000, 0).eax != 0 ? cpu.cpuid(0x80000001, 0).ecx : 0;

  // Base features.
  b.enable_if(bit(ecx1, 25), Feature::aes);
  b.enable_if(bit(ecx1, 1), Feature::pclmulqdq);
  b.enable_if(bit(ecx1, 30), Feature::rdrand);
  b.enable_if(bit(ebx7, 18), Feature::rdseed);
  b.enable_if(bit(edx1, 4), Feature::tsc);
  b.enable_if(bit(edx1, 23), Feature::mmx);
  b.enable_if(bit(edx1, 25), Feature::sse);
  b.enable_if(bit(edx1, 26), Feature::sse2);
  b.enable_if(bit(ecx1, 0), Feature::sse3);
  b.enable_if(bit(ecx1, 9), Feature::ssse3);
  b.enable_if(bit(ecx1, 19), Feature::sse4_1);
  b.enable_if(bit(ecx1, 20), Feature::sse4_2);
  b.enable_if(bit(ebx7, 29), Feature::sha);
  b.enable_if(bit(ecx7, 8), Feature::gfni);
  b.enable_if(bit(ecx7, 9), Feature::vaes);
  b.enable_if(bit(ecx7, 10), Feature::vpclmulqdq);
  b.enable_if(bit(ecx1, 29), Feature::f16c);
  b.enable_if(bit(ebx7, 3), Feature::bmi1);
  b.enable_if(bit(ebx7, 8), Feature::bmi2);
  b.enable_if(bit(ext, 5), Feature::lzcnt);
  b.enable_if(bit(ecx1, 23), Feature::popcnt);
  b.enable_if(bit(edx1, 24), Feature::fxsr);
  b.enable_if(bit(ecx1, 13), Feature::cmpxchg16b);
  b.enable_if(bit(ebx7, 19), Feature::adx);
  b.enable_if(bit(ebx7, 11), Feature::rtm);
  b.enable_if(bit(ecx1, 22), Feature::movbe);
  b.enable_if(bit(eax7_1, 31), Feature::movrs);
  b.enable_if(bit(ebx7, 9), Feature::ermsb);

  // Key Locker, described by its own leaf.
  if (bit(ecx7, 23)) {
    const u32 ebx19 = cpu.cpuid(0x19, 0).ebx;
    b.enable_if(bit(ebx19, 0), Feature::kl);
    b.enable_if(bit(ebx19, 2), Feature::widekl);
  }

  // Extensions that only these two vendors define in the extended leaf.
  if (vendor_is(leaf0, "AuthenticAMD") || vendor_is(leaf0, "HygonGenuine")) {
    b.enable_if(bit(ext, 6), Feature::sse4a);
    b.enable_if(bit(ext, 21), Feature::tbm);
    b.enable_if(bit(ext, 11), Feature::xop);
  }

  // Features whose registers the operating system must save on a context switch: without
  // XSAVE and OSXSAVE there is no XCR0 to ask, and none of them is reported.
  if (bit(ecx1, 26) && bit(ecx1, 27)) {
    const u64 xcr0 = cpu.xgetbv(0);
    if ((xcr0 & XCR0_SSE_AVX) == XCR0_SSE_AVX) {
      b.enable_if(bit(ecx1, 28), Feature::avx);
      b.enable_if(bit(ebx7, 5), Feature::avx2);
      b.enable_if(bit(ecx1, 12), Feature::fma);
      b.enable_if(bit(eax7_1, 0), Feature::sha512);
      b.enable_if(bit(eax7_1, 1), Feature::sm3);
      b.enable_if(bit(eax7_1, 2), Feature::sm4);
      b.enable_if(bit(eax7_1, 23), Feature::avxifma);
      b.enable_if(bit(edx7_1, 5), Feature::avxneconvert);
      b.enable_if(bit(eax7_1, 4), Feature::avxvnni);
      b.enable_if(bit(edx7_1, 10), Feature::avxvnniint16);
      b.enable_if(bit(edx7_1, 4), Feature::avxvnniint8);

      // The XSAVE family; leaf 0Dh subleaf 1 exists only past leaf 12.
      b.enable_if(true, Feature::xsave);
      if (max_leaf > 12) {
        const u32 eax_d1 = cpu.cpuid(0xD, 1).eax;
        b.enable_if(bit(eax_d1, 0), Feature::xsaveopt);
        b.enable_if(bit(eax_d1, 1), Feature::xsavec);
        b.enable_if(bit(eax_d1, 3), Feature::xsaves);
      }

      if ((xcr0 & XCR0_AVX512) == XCR0_AVX512 && bit(ecx1, 12) && bit(ecx1, 29)) {
        b.enable_if(bit(ebx7, 16), Feature::avx512f);
        b.enable_if(bit(ebx7, 28), Feature::avx512cd);
        b.enable_if(bit(ebx7, 27), Feature::avx512er);
        b.enable_if(bit(ebx7, 26), Feature::avx512pf);
        b.enable_if(bit(ebx7, 30), Feature::avx512bw);
        b.enable_if(bit(ebx7, 17), Feature::avx512dq);
        b.enable_if(bit(ebx7, 31), Feature::avx512vl);
        b.enable_if(bit(ebx7, 21), Feature::avx512ifma);
        b.enable_if(bit(ecx7, 1), Feature::avx512vbmi);
        b.enable_if(bit(ecx7, 14), Feature::avx512vpopcntdq);
        b.enable_if(bit(ecx7, 6), Feature::avx512vbmi2);
        b.enable_if(bit(ecx7, 11), Feature::avx512vnni);
        b.enable_if(bit(ecx7, 12), Feature::avx512bitalg);
        b.enable_if(bit(eax7_1, 5), Feature::avx512bf16);
        b.enable_if(bit(edx7, 8), Feature::avx512vp2intersect);
        b.enable_if(bit(edx7, 23), Feature::avx512fp16);
      }
    }

    if ((xcr0 & XCR0_AMX) == XCR0_AMX) {
      b.enable_if(bit(edx7, 24), Feature::amx_tile);
      b.enable_if(bit(edx7, 25), Feature::amx_int8);
      b.enable_if(bit(edx7, 22), Feature::amx_bf16);
      b.enable_if(bit(eax7_1, 21), Feature::amx_fp16);
      b.enable_if(bit(edx7_1, 8), Feature::amx_complex);
      if (max_leaf >= 0x1E) {
        const u32 eax_1e1 = cpu.cpuid(0x1E, 1).eax;
        b.enable_if(bit(eax_1e1, 7), Feature::amx_avx512);
        b.enable_if(bit(eax_1e1, 4), Feature::amx_fp8);
        b.enable_if(bit(eax_1e1, 8), Feature::amx_movrs);
        b.enable_if(bit(eax_1e1, 6), Feature::amx_tf32);
        b.enable_if(bit(eax_1e1, 5), Feature::amx_transpose);
      }
    }

    b.enable_if(bit(edx7_1, 21) && (xcr0 & XCR0_APX) == XCR0_APX, Feature::apxf);

    if (bit(edx7_1, 19)) {
      // Leaf 24h EBX[7:0] is the AVX10 version.
      const u32 ebx24 = cpu.cpuid(0x24, 0).ebx;
      b.enable_if(true, Feature::avx10_1);
      b.enable_if((ebx24 & 0xFE) != 0, Feature::avx10_2);
    }
  }

  // Some processors of this vendor report BMI1 and BMI2 without VEX support, which those
  // instructions are encoded with.
  if (vendor_is(leaf0, "GenuineIntel") && !b.has(Feature::avx)) {
    b.disable(Feature::bmi1);
    b.disable(Feature::bmi2);
  }
  return b.set();
}

}  // namespace vela::std_detect::detect::cpuid
