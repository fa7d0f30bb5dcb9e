// vela/detect.h alone is enough to ask for processor features by name: this compiles and
// links with no other library header. Every x86-64 processor has SSE2.
#include "vela/detect.h"

int main() {
  if (!vela::is_x86_feature_detected("sse2")) return 1;
  if (vela::is_x86_feature_detected("avx512bw") && !vela::is_x86_feature_detected("avx512f"))
    return 2;
  return vela::std_detect::detect::arch::x86::Feature(
             vela::std_detect::detect::arch::x86::Feature::avx2)
                     .to_str()
                     .len() == 4
             ? 0
             : 3;
}
