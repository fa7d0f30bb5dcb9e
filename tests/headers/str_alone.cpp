// vela/str.h alone makes every member of Str usable: this compiles and links with no other
// library header, and checks one answer of each member.
#include "vela/str.h"

namespace {

using vela::Str;

// The iterator is taken by value and drained through next(), so the result is the number of items
// it really yields, whatever length it might claim.
template <class It>
vela::usize count(It it) {
  vela::usize n = 0;
  while (it.next().is_some()) ++n;
  return n;
}

bool text_is(const vela::String& s, Str expected) {
  return s.as_str() == expected;
}

}  // namespace

int main() {
  // The dashes sit at bytes 1 and 3, the answers expected of find and rfind, and cut the text into
  // three pieces.
  const Str s = "a-b-c";
  auto is_dash = [](char32_t c) { return c == U'-'; };
  bool ok = *s.find('-') == 1 && *s.rfind("-") == 3 && s.contains(is_dash) && s.starts_with("a-") &&
            s.ends_with('c') && count(s.split('-')) == 3 && count(s.rsplit("-")) == 3 &&
            count(s.splitn(2, '-')) == 2 && count(s.rsplitn(2, '-')) == 2 &&
            count(Str("a;b;").split_terminator(';')) == 2 && count(s.matches('-')) == 2 &&
            count(s.match_indices('-')) == 2 && Str("--x--").trim_matches('-') == "x" &&
            Str("--x").trim_start_matches('-') == "x" && Str("x--").trim_end_matches('-') == "x" &&
            text_is(s.replace('-', "+"), "a+b+c") && text_is(s.replacen('-', "+", 1), "a+b-c") &&
            *Str("42").parse<int>() == 42 && *Str("2.5").parse<double>() == 2.5 &&
            Str("h\u00e9").chars_count() == 2 && text_is(Str("AbC").to_lowercase(), "abc") &&
            text_is(Str("AbC").to_uppercase(), "ABC") && count(Str("\n").escape_debug()) == 2 &&
            count(Str("\n").escape_default()) == 2 && count(Str("a").escape_unicode()) == 6;
  return ok ? 0 : 1;
}
