// Replacing the matches of a pattern in a text, into a new String.
//
//   replace("a-b-c", '-', "+") == "a+b+c"      replacen("aaa", "a", "b", 2) == "bba"
#pragma once

#include "vela/alloc/string/string.h"
#include "vela/core/str/split.h"
#include "vela/core/str/str.h"
#include "vela/types.h"

namespace vela::alloc::str {

// Every match of `from` replaced by `to`.
template <class P>
string::String replace(Str s, const P& from, Str to) {
  string::String out;
  usize last_end = 0;
  auto matches = core::str::match_indices(s, from);
  for (auto m = matches.next(); m.is_some(); m = matches.next()) {
    out.push_str(s.unchecked_slice(last_end, m->start));
    out.push_str(to);
    last_end = m->start + m->text.len();
  }
  out.push_str(s.unchecked_from(last_end));
  return out;
}

// The first `count` matches of `from` replaced by `to`.
template <class P>
string::String replacen(Str s, const P& from, Str to, usize count) {
  string::String out = string::String::with_capacity(32);
  usize last_end = 0;
  auto matches = core::str::match_indices(s, from);
  for (usize done = 0; done < count; ++done) {
    auto m = matches.next();
    if (m.is_none()) break;
    out.push_str(s.unchecked_slice(last_end, m->start));
    out.push_str(to);
    last_end = m->start + m->text.len();
  }
  out.push_str(s.unchecked_from(last_end));
  return out;
}

}  // namespace vela::alloc::str
