// vela/format.h alone formats the library's types: this compiles and links with no other
// library header and checks the text.
#include "vela/format.h"

int main() {
  const vela::u8 bytes[] = {1, 2};
  vela::core::option::Option<int> some = vela::core::option::Some(7);
  vela::String text =
      vela::format("{} {:?} {:.2} {:e} {:x} {:?} {} {:?} {}", 1.5, 0.1f, 2.0, 100.0, 255u, some,
                   U'x', vela::Slice<vela::u8>(bytes), vela::String::from("s"));
  vela::String more;
  (void)vela::writeln(more, "{:>4}|{:<3}|{:^5}|", 42, "ab", true);
  return text.as_str() == "1.5 0.1 2.00 1e2 ff Some(7) x [1, 2] s" &&
                 more.as_str() == "  42|ab |true |\n"
             ? 0
             : 1;
}
