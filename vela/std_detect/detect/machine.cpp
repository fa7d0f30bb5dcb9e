// The cpuid and xgetbv instructions, for detection on the running processor.

#include <cpuid.h>

#include "vela/std_detect/detect/cpuid.h"

namespace vela::std_detect::detect::cpuid {

CpuidResult MachineCpuid::cpuid(u32 leaf, u32 subleaf) const {
  CpuidResult r;
  __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
  return r;
}

u64 MachineCpuid::xgetbv(u32 xcr) const {
  // The instruction itself rather than the compiler's intrinsic, which needs the XSAVE target
  // enabled for the calling function; this file is built for the baseline processor.
  u32 lo, hi;
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(xcr));
  return u64{hi} << 32 | lo;
}

}  // namespace vela::std_detect::detect::cpuid
