// The legacy scheme: "_ZN" (also "ZN" or "__ZN"), one or more elements of a decimal length
// and that many bytes, then "E". An element is printable ASCII; inside it ".." stands for "::",
// a leading "_$" for "$", and `$..$` escapes for punctuation: $SP$ @, $BP$ *, $RF$ &, $LT$ <,
// $GT$ >, $LP$ (, $RP$ ), $C$ , and $uHEX$ for any character by its code point. The last
// element is the hash when it is "h" and 16 lower-case hexadecimal digits.
#include "vela/core/str/methods.h"
#include "vela/std/backtrace/demangle/demangle.h"

#include "vela/core/char/methods.h"

namespace vela::std::backtrace::demangle {
namespace {

using core::option::None;
using core::option::Option;

bool is_hash(Str element) {
  if (element.len() != 17 || element.byte(0) != 'h') return false;
  for (usize i = 1; i < 17; ++i) {
    u8 c = element.byte(i);
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Reads one element at `at` of `body`: its text, and where the next one starts. None when the
// length is missing, has a leading zero, overflows or runs past the body, or the bytes are
// not printable ASCII.
struct Element {
  Str text;
  usize next;
};
Option<Element> element_at(Str body, usize at) {
  usize len = 0;
  usize i = at;
  if (i >= body.len() || body.byte(i) < '1' || body.byte(i) > '9') return None;
  while (i < body.len() && body.byte(i) >= '0' && body.byte(i) <= '9') {
    if (len > body.len()) return None;  // keeps the arithmetic far from overflow
    len = len * 10 + (body.byte(i) - '0');
    ++i;
  }
  if (len > body.len() - i) return None;
  for (usize k = i; k < i + len; ++k) {
    u8 c = body.byte(k);
    if (c < 0x21 || c > 0x7e) return None;
  }
  return Option<Element>(Element{body.unchecked_slice(i, i + len), i + len});
}

// One `$..$` escape at the start of `rest` ("$" included): the character, and its length.
struct Escape {
  char32_t c;
  usize len;
};
Option<Escape> escape_at(Str rest) {
  usize end = 1;
  while (end < rest.len() && rest.byte(end) != '$') ++end;
  if (end >= rest.len()) return None;
  Str name = rest.unchecked_slice(1, end);
  usize len = end + 1;
  static constexpr struct {
    const char* name;
    char32_t c;
  } NAMED[] = {{"SP", U'@'}, {"BP", U'*'}, {"RF", U'&'}, {"LT", U'<'},
               {"GT", U'>'}, {"LP", U'('}, {"RP", U')'}, {"C", U','}};
  for (const auto& n : NAMED)
    if (name == Str(n.name)) return Option<Escape>(Escape{n.c, len});
  if (name.len() < 2 || name.byte(0) != 'u' || name.len() > 7) return None;
  u32 code = 0;
  for (usize i = 1; i < name.len(); ++i) {
    u8 c = name.byte(i);
    u32 digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else
      return None;
    code = code * 16 + digit;
  }
  if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ||
      core::char_::methods::is_control(static_cast<char32_t>(code)))
    return None;
  return Option<Escape>(Escape{static_cast<char32_t>(code), len});
}

bool emit(core::fmt::Write* out, Str s) {
  return out == nullptr || out->write_str(s).is_ok();
}
bool emit_char(core::fmt::Write* out, char32_t c) {
  return out == nullptr || out->write_char(c).is_ok();
}

// Writes one element decoded. An escape that is not understood leaves the rest of the element
// as it is.
bool write_element(Str e, core::fmt::Write* out) {
  Str rest = e;
  if (rest.starts_with("_$")) rest = rest.unchecked_from(1);
  while (!rest.is_empty()) {
    u8 c = rest.byte(0);
    if (c == '.') {
      bool pair = rest.len() > 1 && rest.byte(1) == '.';
      if (!emit(out, pair ? "::" : ".")) return false;
      rest = rest.unchecked_from(pair ? 2 : 1);
    } else if (c == '$') {
      Option<Escape> esc = escape_at(rest);
      if (esc.is_none()) return emit(out, rest);
      if (!emit_char(out, esc->c)) return false;
      rest = rest.unchecked_from(esc->len);
    } else {
      usize run = 1;
      while (run < rest.len() && rest.byte(run) != '.' && rest.byte(run) != '$') ++run;
      if (!emit(out, rest.unchecked_to(run))) return false;
      rest = rest.unchecked_from(run);
    }
  }
  return true;
}

}  // namespace

Option<Parsed> parse_legacy(Str s) {
  Str body;
  if (s.starts_with("_ZN"))
    body = s.unchecked_from(3);
  else if (s.starts_with("ZN"))
    body = s.unchecked_from(2);
  else if (s.starts_with("__ZN"))
    body = s.unchecked_from(4);
  else
    return None;
  usize at = 0;
  usize elements = 0;
  while (at < body.len() && body.byte(at) != 'E') {
    Option<Element> e = element_at(body, at);
    if (e.is_none()) return None;
    at = e->next;
    ++elements;
  }
  if (at >= body.len() || elements == 0) return None;
  Str suffix = body.unchecked_from(at + 1);
  if (!suffix.is_empty() && suffix.byte(0) != '.') return None;
  return Option<Parsed>(Parsed{body.unchecked_to(at), suffix});
}

bool write_legacy(Str body, bool with_hash, core::fmt::Write* out) {
  usize at = 0;
  bool first = true;
  while (at < body.len()) {
    Option<Element> e = element_at(body, at);
    if (e.is_none()) return false;
    // The hash is the last element; without it the path ends before it.
    if (!with_hash && e->next == body.len() && is_hash(e->text) && !first) break;
    if (!first && !emit(out, "::")) return false;
    if (!write_element(e->text, out)) return false;
    first = false;
    at = e->next;
  }
  return true;
}

}  // namespace vela::std::backtrace::demangle
