/*
 * Writes what is left of a case mapping: both wrappers delegate to one loop, which reads the range
 * without taking from it, so displaying twice gives the same text.
 */
#include "vela/core/char/case_mapping.h"

#include "vela/core/fmt/formatter.h"

namespace vela::core::fmt {

Result Display<char_::CaseMappingIter>::fmt(const char_::CaseMappingIter& it, Formatter& f) {
  for (char32_t c : it) VELA_FMT_TRY(f.write_char(c));
  return ok();
}

Result Display<char_::ToLowercase>::fmt(const char_::ToLowercase& it, Formatter& f) {
  return Display<char_::CaseMappingIter>::fmt(it.inner(), f);
}

Result Display<char_::ToUppercase>::fmt(const char_::ToUppercase& it, Formatter& f) {
  return Display<char_::CaseMappingIter>::fmt(it.inner(), f);
}

}  // namespace vela::core::fmt
