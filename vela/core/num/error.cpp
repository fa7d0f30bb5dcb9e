/*
 * Turns integer parsing and conversion errors into text for a formatter. Two switches map an error
 * kind to its bare name or to a readable sentence; Debug output draws on the name, Display output
 * on the sentence. Each fmt returns the Result of its single formatter call, so a failure there
 * reaches the caller.
 */
#include "vela/core/num/error.h"

#include "vela/core/fmt/formatter.h"

namespace vela::core::fmt {

namespace {

Str kind_name(num::IntErrorKind k) {
  switch (k) {
    case num::IntErrorKind::Empty:
      return "Empty";
    case num::IntErrorKind::InvalidDigit:
      return "InvalidDigit";
    case num::IntErrorKind::PosOverflow:
      return "PosOverflow";
    case num::IntErrorKind::NegOverflow:
      return "NegOverflow";
    case num::IntErrorKind::Zero:
      return "Zero";
  }
  // Reached only for a value outside the listed kinds; with no default case, compilers can warn
  // when a new enumerator lacks one.
  return "";
}

Str kind_message(num::IntErrorKind k) {
  switch (k) {
    case num::IntErrorKind::Empty:
      return "cannot parse integer from empty string";
    case num::IntErrorKind::InvalidDigit:
      return "invalid digit found in string";
    case num::IntErrorKind::PosOverflow:
      return "number too large to fit in target type";
    case num::IntErrorKind::NegOverflow:
      return "number too small to fit in target type";
    case num::IntErrorKind::Zero:
      return "number would be zero for non-zero type";
  }
  return "";
}

}  // namespace

Result Debug<num::IntErrorKind>::fmt(const num::IntErrorKind& k, Formatter& f) {
  return f.write_str(kind_name(k));
}

Result Display<num::ParseIntError>::fmt(const num::ParseIntError& e, Formatter& f) {
  // The error's text depends on its kind alone.
  return f.pad(kind_message(e.kind()));
}

Result Debug<num::ParseIntError>::fmt(const num::ParseIntError& e, Formatter& f) {
  num::IntErrorKind kind = e.kind();
  return f.debug_struct_field1_finish("ParseIntError", "kind", kind);
}

// The parameter is unnamed because the text is the same for every such error.
Result Display<num::TryFromIntError>::fmt(const num::TryFromIntError&, Formatter& f) {
  return f.pad("out of range integral type conversion attempted");
}

Result Debug<num::TryFromIntError>::fmt(const num::TryFromIntError&, Formatter& f) {
  return f.write_str("TryFromIntError");
}

}  // namespace vela::core::fmt
