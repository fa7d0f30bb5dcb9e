// Sorting and searching of slices under short names in namespace vela.
//
//   vela::sort(s);                                        // stable, by <
//   vela::sort_by(s, [](const P& a, const P& b) { return a.age < b.age; });
//   vela::sort_by(s, [](const P& a, const P& b) { return a.name <=> b.name; });
//   vela::sort_unstable_by_key(s, [](const P& p) { return p.id; });
//   auto [lesser, median, greater] = vela::select_nth_unstable(s, s.len() / 2);
//
// `s` is a MutSlice<T> (Slice<T> for the queries); a Vec has the same operations as members
// (`v.sort()`, `v.binary_search(x)`, ...). A comparator returns bool ("less") or an ordering
// from <compare>; see vela/core/slice/sort/compare.h.
#pragma once

#include "vela/alloc/slice/stable_sort.h"
#include "vela/core/slice/search.h"
#include "vela/core/slice/sort/select.h"
#include "vela/core/slice/sort/unstable.h"

namespace vela {

using alloc::slice::sort;
using alloc::slice::sort_by;
using alloc::slice::sort_by_key;
using core::slice::binary_search;
using core::slice::binary_search_by;
using core::slice::binary_search_by_key;
using core::slice::is_sorted;
using core::slice::is_sorted_by;
using core::slice::is_sorted_by_key;
using core::slice::partition_point;
using core::slice::select_nth_unstable;
using core::slice::select_nth_unstable_by;
using core::slice::select_nth_unstable_by_key;
using core::slice::sort_unstable;
using core::slice::sort_unstable_by;
using core::slice::sort_unstable_by_key;

}  // namespace vela
