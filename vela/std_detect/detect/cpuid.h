// Feature detection on x86-64: the rules that turn the processor's identification leaves
// (cpuid) and the operating system's enabled-state register XCR0 (xgetbv) into the detected
// set.
//
// The rules are a pure function of the answers, so they can be checked against recorded
// answers of any processor; `MachineCpuid` is the thin source that executes the instructions.
#pragma once

#include "vela/std_detect/detect/cache.h"
#include "vela/types.h"

namespace vela::std_detect::detect::cpuid {

// The four registers one cpuid leaf answers with.
struct CpuidResult {
  u32 eax = 0;
  u32 ebx = 0;
  u32 ecx = 0;
  u32 edx = 0;
};

// Where detection gets its answers from.
class CpuidSource {
 public:
  virtual CpuidResult cpuid(u32 leaf, u32 subleaf) const = 0;
  // Extended control register `xcr`. Only read when cpuid reports XSAVE and OSXSAVE, as the
  // instruction faults otherwise.
  virtual u64 xgetbv(u32 xcr) const = 0;

 protected:
  ~CpuidSource() = default;
};

// The processor this runs on.
class MachineCpuid final : public CpuidSource {
 public:
  CpuidResult cpuid(u32 leaf, u32 subleaf) const override;
  u64 xgetbv(u32 xcr) const override;
};

// The features `cpu` reports, with the operating-system gates applied: a feature whose
// registers the operating system does not save (XCR0) is reported absent.
cache::DetectedSet detect_features(const CpuidSource& cpu);

}  // namespace vela::std_detect::detect::cpuid
