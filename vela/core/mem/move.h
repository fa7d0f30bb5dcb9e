// ::std::move and ::std::forward for the library's headers, without the rest of <utility>.
//
// <utility> brings pair, tuple support and, through them, <compare> and <concepts>: several
// thousand lines that every program including a library header would parse for two small
// functions. The C++ standard library in use here (libstdc++) declares them on their own in
// <bits/move.h>; another standard library gets them from <utility>. The functions are the
// standard ones either way. Source files may include <utility> directly.
#pragma once

#include <type_traits>

#if defined(__GLIBCXX__)
#include <bits/move.h>
#else
#include <utility>
#endif
