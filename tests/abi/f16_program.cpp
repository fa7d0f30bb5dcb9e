// Built by the other compiler than the library's: formats and parses 16-bit floats through the
// library's exported functions and prints what it got.
#include <stdio.h>

#include "vela/core/num/dec2flt/dec2flt.h"
#include "vela/core/num/fmt_float.h"
#include "vela/format.h"

int main() {
  vela::f16 tenth = vela::parse<vela::f16>("0.1").value();
  vela::f16 largest = static_cast<vela::f16>(65504.0f);
  vela::f16 third = static_cast<vela::f16>(1.0f / 3.0f);
  vela::String s = vela::format("{} {:?} {:e} {:.3} {:?} {}", tenth, largest, third, third,
                                vela::parse<vela::f16>("1e9").value(), static_cast<float>(tenth));
  printf("%.*s\n", static_cast<int>(s.len()), s.data());
  return 0;
}
