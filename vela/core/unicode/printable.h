// Whether a character is shown as itself when text is escaped for Debug output.
//
// Unprintable are the separators other than the space (Zs, Zl, Zp), the controls, formats,
// surrogates, private-use and unassigned code points (Cc, Cf, Cs, Co, Cn).
#pragma once

namespace vela::core::unicode::printable {

bool is_printable(char32_t c);

}  // namespace vela::core::unicode::printable
