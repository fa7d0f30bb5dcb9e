#include "vela/alloc/collections/hash/raw_table.h"

#include <cstring>

#include "vela/alloc/alloc/entry_points.h"
#include "vela/alloc/raw_vec/raw_vec.h"
#include "vela/core/alloc/layout.h"

namespace vela::alloc::collections::hash::raw_table {
namespace {

using core::alloc::Layout;

// The allocation of a table: its size, and where the control bytes start in it.
struct Allocation {
  usize size;
  usize ctrl_offset;
};

// Elements first, then the control bytes at the allocation's alignment; none when the total
// overflows or exceeds the largest valid layout.
Option<Allocation> allocation_for(TableLayout layout, usize buckets) {
  usize data;
  if (__builtin_mul_overflow(buckets, layout.size, &data)) return None;
  usize ctrl_offset;
  if (__builtin_add_overflow(data, layout.ctrl_align - 1, &ctrl_offset)) return None;
  ctrl_offset &= ~(layout.ctrl_align - 1);
  usize size;
  if (__builtin_add_overflow(ctrl_offset, buckets + WIDTH, &size)) return None;
  if (!Layout::is_size_align_valid(size, layout.ctrl_align)) return None;
  return Allocation{size, ctrl_offset};
}

}  // namespace

Option<usize> capacity_to_buckets(usize cap) {
  if (cap < 8) return cap < 4 ? 4 : 8;
  usize scaled;
  if (__builtin_mul_overflow(cap, 8, &scaled)) return None;
  const usize adjusted = scaled / 7;
  // The next power of two, when there is one.
  const int bits = 64 - __builtin_clzll(adjusted - 1);
  if (bits >= 64) return None;
  return static_cast<usize>(1) << bits;
}

core::result::Result<RawTableInner, TryReserveError> RawTableInner::with_capacity(
    TableLayout layout, usize capacity) {
  if (capacity == 0) return core::result::Ok(RawTableInner());
  Option<usize> buckets = capacity_to_buckets(capacity);
  if (buckets.is_none()) return core::result::Err(TryReserveError::capacity_overflow());
  return with_buckets(layout, *buckets);
}

core::result::Result<RawTableInner, TryReserveError> RawTableInner::with_buckets(TableLayout layout,
                                                                                 usize buckets) {
  Option<Allocation> a = allocation_for(layout, buckets);
  if (a.is_none()) return core::result::Err(TryReserveError::capacity_overflow());
  u8* base = static_cast<u8*>(__velac::__vela_alloc(a->size, layout.ctrl_align));
  if (base == nullptr)
    return core::result::Err(TryReserveError::alloc_error(
        Layout::from_size_align_unchecked(a->size, layout.ctrl_align)));
  RawTableInner t;
  t.ctrl_ = base + a->ctrl_offset;
  t.bucket_mask_ = buckets - 1;
  t.items_ = 0;
  t.growth_left_ = bucket_mask_to_capacity(t.bucket_mask_);
  ::std::memset(t.ctrl_, EMPTY, buckets + WIDTH);
  return core::result::Ok(t);
}

void RawTableInner::free_buckets(TableLayout layout) {
  if (is_empty_singleton()) return;
  Option<Allocation> a = allocation_for(layout, buckets());
  __velac::__vela_dealloc(ctrl_ - a->ctrl_offset, a->size, layout.ctrl_align);
}

void RawTableInner::clear_no_drop() {
  if (is_empty_singleton()) return;
  ::std::memset(ctrl_, EMPTY, buckets() + WIDTH);
  items_ = 0;
  growth_left_ = bucket_mask_to_capacity(bucket_mask_);
}

void RawTableInner::prepare_rehash_in_place() {
  for (usize i = 0; i < buckets(); i += WIDTH)
    Group::load_aligned(ctrl_ + i).convert_special_to_empty_and_full_to_deleted().store_aligned(
        ctrl_ + i);
  // The trailing bytes repeat the first ones: all WIDTH of them, or, in a table smaller than
  // a group, the table's own bytes, at offset WIDTH (the bytes between stay EMPTY).
  if (buckets() < WIDTH) {
    ::std::memmove(ctrl_ + WIDTH, ctrl_, buckets());
  } else {
    ::std::memcpy(ctrl_ + buckets(), ctrl_, WIDTH);
  }
}

void reserve_failed(TryReserveError e) {
  raw_vec::handle_error(e);
}

}  // namespace vela::alloc::collections::hash::raw_table
