// vela::Str, the borrowed UTF-8 text, with every text operation it has as a member: search,
// split, trim, parse, escape, count, and the ones that build a String (replace, case
// conversion).
//
//   vela::Str line = "key = value";
//   auto eq = line.find('=');                        // Option<usize>
//   auto n = vela::Str("42").parse<vela::i32>();     // Result<i32, ParseIntError>
#pragma once

#include "vela/alloc/str/methods.h"
#include "vela/core/str/methods.h"
#include "vela/core/str/str.h"
