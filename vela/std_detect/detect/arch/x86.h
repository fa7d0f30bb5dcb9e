// The x86 features that can be asked about, numbered by their bit in the detected set, and
// their names as programs spell them.
//
// The numbering is part of the interface: the exported cache words hold feature n at bit
// (n mod 63) of word (n div 63), and compiled programs test those bits inline.
#pragma once

#include "vela/core/str/str.h"
#include "vela/std_detect/detect/cache.h"
#include "vela/types.h"

namespace vela::std_detect::detect::arch::x86 {

class Feature {
 public:
  // Feature names with a dot or a hyphen (sse4.1, amx-tile) are spelled with an underscore.
  enum Value : u8 {
    aes,
    pclmulqdq,
    rdrand,
    rdseed,
    tsc,
    mmx,
    sse,
    sse2,
    sse3,
    ssse3,
    sse4_1,
    sse4_2,
    sse4a,
    sha,
    avx,
    avx2,
    sha512,
    sm3,
    sm4,
    avx512f,
    avx512cd,
    avx512er,
    avx512pf,
    avx512bw,
    avx512dq,
    avx512vl,
    avx512ifma,
    avx512vbmi,
    avx512vpopcntdq,
    avx512vbmi2,
    gfni,
    vaes,
    vpclmulqdq,
    avx512vnni,
    avx512bitalg,
    avx512bf16,
    avx512vp2intersect,
    avx512fp16,
    avxifma,
    avxneconvert,
    avxvnni,
    avxvnniint16,
    avxvnniint8,
    amx_tile,
    amx_int8,
    amx_bf16,
    amx_fp16,
    amx_complex,
    amx_avx512,
    amx_fp8,
    amx_movrs,
    amx_tf32,
    amx_transpose,
    apxf,
    avx10_1,
    avx10_2,
    f16c,
    fma,
    bmi1,
    bmi2,
    lzcnt,
    tbm,
    popcnt,
    fxsr,
    xsave,
    xsaveopt,
    xsaves,
    xsavec,
    cmpxchg16b,
    kl,
    widekl,
    adx,
    rtm,
    movbe,
    movrs,
    ermsb,
    xop,
    // Closes the enumeration; names no feature.
    _last,
  };

  constexpr Feature(Value v) : v_(v) {}  // NOLINT: implicit, so Feature::avx2 is a Feature
  constexpr operator Value() const { return v_; }

  // The feature's name ("avx2", "sse4.1", "amx-tile"). The closing value has none: asking
  // for it panics with "internal error: entered unreachable code".
  Str to_str() const;

 private:
  Value v_;
};

inline constexpr usize FEATURE_COUNT = Feature::_last;

// The names by feature number, as to_str returns them.
inline constexpr const char* FEATURE_NAMES[FEATURE_COUNT] = {
    "aes",
    "pclmulqdq",
    "rdrand",
    "rdseed",
    "tsc",
    "mmx",
    "sse",
    "sse2",
    "sse3",
    "ssse3",
    "sse4.1",
    "sse4.2",
    "sse4a",
    "sha",
    "avx",
    "avx2",
    "sha512",
    "sm3",
    "sm4",
    "avx512f",
    "avx512cd",
    "avx512er",
    "avx512pf",
    "avx512bw",
    "avx512dq",
    "avx512vl",
    "avx512ifma",
    "avx512vbmi",
    "avx512vpopcntdq",
    "avx512vbmi2",
    "gfni",
    "vaes",
    "vpclmulqdq",
    "avx512vnni",
    "avx512bitalg",
    "avx512bf16",
    "avx512vp2intersect",
    "avx512fp16",
    "avxifma",
    "avxneconvert",
    "avxvnni",
    "avxvnniint16",
    "avxvnniint8",
    "amx-tile",
    "amx-int8",
    "amx-bf16",
    "amx-fp16",
    "amx-complex",
    "amx-avx512",
    "amx-fp8",
    "amx-movrs",
    "amx-tf32",
    "amx-transpose",
    "apxf",
    "avx10.1",
    "avx10.2",
    "f16c",
    "fma",
    "bmi1",
    "bmi2",
    "lzcnt",
    "tbm",
    "popcnt",
    "fxsr",
    "xsave",
    "xsaveopt",
    "xsaves",
    "xsavec",
    "cmpxchg16b",
    "kl",
    "widekl",
    "adx",
    "rtm",
    "movbe",
    "movrs",
    "ermsb",
    "xop",
};

// Whether the processor and the operating system support `f`: one relaxed load and a bit
// test once the cache is filled; the first query fills it.
inline bool is_detected(Feature f) {
  return cache::test(static_cast<u32>(static_cast<Feature::Value>(f)));
}

}  // namespace vela::std_detect::detect::arch::x86
