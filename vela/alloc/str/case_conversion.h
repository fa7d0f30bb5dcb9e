// Case conversion of whole texts.
//
// They allocate their result, so they belong to the owned-text side of the library; the
// mappings come from the Unicode tables.
#pragma once

#include "vela/alloc/string/string.h"
#include "vela/core/str/str.h"

namespace vela::alloc::str {

// The lowercase form of `s`: every character's full lowercase mapping, except that a capital
// sigma at the end of a word becomes final sigma (U+03C2) rather than small sigma (U+03C3).
// A sigma is word-final when, skipping case-ignorable characters, the nearest character before
// it is cased and the nearest character after it is not (or there is none).
string::String to_lowercase(Str s);

// The uppercase form of `s`: every character's full uppercase mapping.
string::String to_uppercase(Str s);

}  // namespace vela::alloc::str
