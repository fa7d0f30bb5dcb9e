// The text forms of DecodeUtf16Error.

#include "vela/core/str/decode_utf16.h"

#include "vela/core/fmt/builders.h"
#include "vela/core/fmt/front_end.h"
#include "vela/core/num/fmt_int.h"

namespace vela::core::fmt {

// Formats the one stored code unit, as a hexadecimal message for Display and as a struct with a
// single decimal field for Debug, so by default 0xDC00 reads dc00 in the first and 56320 in the
// second.
Result Display<char_::decode::DecodeUtf16Error>::fmt(const char_::decode::DecodeUtf16Error& e,
                                                     Formatter& f) {
  return vela::write(f, "unpaired surrogate found: {:x}", e.unpaired_surrogate());
}

Result Debug<char_::decode::DecodeUtf16Error>::fmt(const char_::decode::DecodeUtf16Error& e,
                                                   Formatter& f) {
  const u16 code = e.unpaired_surrogate();
  return f.debug_struct_field1_finish("DecodeUtf16Error", "code", code);
}

}  // namespace vela::core::fmt
