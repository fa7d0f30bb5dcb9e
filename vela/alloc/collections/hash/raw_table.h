// RawTable<T>: the open-addressing table under HashMap and HashSet.
//
// One allocation from the allocation entry points holds the elements and, after them, one
// control byte per bucket (group.h) plus WIDTH more that repeat the first WIDTH, so a group
// load at any bucket reads sixteen valid bytes. Elements are indexed backwards from the
// control bytes: element i ends where element i - 1 begins, the last one at the control bytes,
// so one pointer finds both. The bucket count is a power of two, at least 4.
//
// A hash picks a start bucket (its low bits) and a tag (its top seven bits, the control byte
// of a full bucket). Lookup probes groups from the start bucket in triangular steps (one group,
// two more, three more, ...), which visits every group of a power-of-two table, and compares
// the tag against all sixteen control bytes at once; it stops at a group with an EMPTY byte.
// Removal writes EMPTY when no probe can have passed the bucket (an EMPTY byte lies within a
// group's width on both sides) and DELETED, a tombstone, otherwise.
//
// The table holds at most 7/8 of its buckets (one less than the bucket count below 8), and
// `growth_left` counts the EMPTY buckets it may still fill. When an insertion finds none, the
// table is rebuilt: in place, clearing the tombstones, when at most half the capacity is used;
// otherwise into a table of twice the capacity or more. Elements move with their move
// constructor (a plain copy for trivially copyable types); nothing refers to an element across
// a rebuild. A hasher that panics during a rebuild leaves a valid table that may have dropped
// some elements.
//
// The table knows nothing of keys: every lookup takes the hash and an equality predicate,
// every rebuild a callable that hashes an element. A zero-capacity table allocates nothing and
// points at a shared group of EMPTY bytes.
#pragma once

#include <new>
#include <type_traits>

#include "vela/alloc/collections/hash/group.h"
#include "vela/alloc/collections/try_reserve_error.h"
#include "vela/core/mem/move.h"
#include "vela/core/option/option.h"
#include "vela/core/result/result.h"
#include "vela/types.h"

namespace vela::alloc::collections::hash::raw_table {

using group::BitMask;
using group::DELETED;
using group::EMPTY;
using group::Group;
using group::WIDTH;

// The control bytes of every table without buckets.
alignas(WIDTH) inline constexpr u8 EMPTY_GROUP[WIDTH] = {
    EMPTY, EMPTY, EMPTY, EMPTY, EMPTY, EMPTY, EMPTY, EMPTY,
    EMPTY, EMPTY, EMPTY, EMPTY, EMPTY, EMPTY, EMPTY, EMPTY,
};

// The size of an element and the alignment of the allocation (the element's, but at least a
// group's, so the control bytes can be read with aligned loads).
struct TableLayout {
  usize size;
  usize ctrl_align;
  template <class T>
  static constexpr TableLayout of() {
    return TableLayout{sizeof(T), alignof(T) > WIDTH ? alignof(T) : WIDTH};
  }
};

// The most elements `bucket_mask + 1` buckets hold: 7/8 of them, or all but one below 8.
constexpr usize bucket_mask_to_capacity(usize bucket_mask) {
  return bucket_mask < 8 ? bucket_mask : (bucket_mask + 1) / 8 * 7;
}
// The fewest buckets that hold `cap` elements (cap > 0); none when that overflows.
Option<usize> capacity_to_buckets(usize cap);

// Where a probe sequence stands: a bucket index and the distance of the next step.
struct ProbeSeq {
  usize pos;
  usize stride;
  void move_next(usize bucket_mask) {
    stride += WIDTH;
    pos = (pos + stride) & bucket_mask;
  }
};

// The part of the table that does not depend on the element type.
class RawTableInner {
 public:
  constexpr RawTableInner()
      : ctrl_(const_cast<u8*>(EMPTY_GROUP)), bucket_mask_(0), growth_left_(0), items_(0) {}

  // A table for `capacity` elements (none: no allocation), every bucket EMPTY.
  static core::result::Result<RawTableInner, TryReserveError> with_capacity(TableLayout layout,
                                                                            usize capacity);
  // A table of exactly `buckets` buckets (a power of two, at least 4), every bucket EMPTY.
  static core::result::Result<RawTableInner, TryReserveError> with_buckets(TableLayout layout,
                                                                           usize buckets);
  // Gives the allocation back; the elements must have been dropped or moved out.
  void free_buckets(TableLayout layout);

  bool is_empty_singleton() const { return bucket_mask_ == 0; }
  usize buckets() const { return bucket_mask_ + 1; }
  usize capacity() const { return items_ + growth_left_; }
  usize full_capacity() const { return bucket_mask_to_capacity(bucket_mask_); }

  u8 ctrl(usize i) const { return ctrl_[i]; }
  // Writes a control byte and its copy among the trailing WIDTH bytes.
  void set_ctrl(usize i, u8 c) {
    ctrl_[i] = c;
    ctrl_[((i - WIDTH) & bucket_mask_) + WIDTH] = c;
  }
  void set_ctrl_h2(usize i, u64 hash) { set_ctrl(i, group::h2(hash)); }
  // Sets the tag of a bucket, returning the byte it replaced.
  u8 replace_ctrl_h2(usize i, u64 hash) {
    u8 prev = ctrl_[i];
    set_ctrl_h2(i, hash);
    return prev;
  }

  ProbeSeq probe_seq(u64 hash) const {
    return ProbeSeq{static_cast<usize>(hash) & bucket_mask_, 0};
  }

  // A bucket of a group's window that is EMPTY or DELETED. In a table smaller than a group, the
  // window's bytes past the table are always EMPTY and their index wraps onto a real bucket,
  // which may be full; the first free bucket of the table is then the answer.
  usize fix_insert_slot(usize index) const {
    if (__builtin_expect(group::is_full(ctrl_[index]), 0))
      return Group::load_aligned(ctrl_).match_empty_or_deleted().lowest();
    return index;
  }
  // The first EMPTY or DELETED bucket along the probe sequence of `hash`; one must exist.
  usize find_insert_slot(u64 hash) const {
    ProbeSeq seq = probe_seq(hash);
    for (;;) {
      BitMask free = Group::load(ctrl_ + seq.pos).match_empty_or_deleted();
      if (free.any()) return fix_insert_slot((seq.pos + free.lowest()) & bucket_mask_);
      seq.move_next(bucket_mask_);
    }
  }
  // An element with `hash` now lives in bucket `i`, whose control byte was `old`.
  void record_item_insert_at(usize i, u8 old, u64 hash) {
    growth_left_ -= old == EMPTY ? 1 : 0;
    set_ctrl_h2(i, hash);
    ++items_;
  }
  // Bucket `i` no longer holds an element: EMPTY if no probe sequence can have passed through
  // it (a run of fewer than WIDTH non-empty buckets around it), DELETED otherwise.
  void erase(usize i) {
    const usize before = (i - WIDTH) & bucket_mask_;
    const BitMask empty_before = Group::load(ctrl_ + before).match_empty();
    const BitMask empty_after = Group::load(ctrl_ + i).match_empty();
    u8 c = DELETED;
    if (empty_before.leading_zeros() + empty_after.trailing_zeros() < WIDTH) {
      c = EMPTY;
      ++growth_left_;
    }
    set_ctrl(i, c);
    --items_;
  }
  // Whether buckets `i` and `new_i` lie in the same probe group for `hash`, so that an element
  // may stay where it is.
  bool is_in_same_group(usize i, usize new_i, u64 hash) const {
    const usize start = static_cast<usize>(hash) & bucket_mask_;
    auto probe_index = [&](usize pos) { return ((pos - start) & bucket_mask_) / WIDTH; };
    return probe_index(i) == probe_index(new_i);
  }

  // Every control byte EMPTY, no elements (which the caller has dropped or moved out).
  void clear_no_drop();
  // First step of an in-place rebuild: FULL becomes DELETED (elements still to place), EMPTY
  // and DELETED become EMPTY, and the trailing copy follows.
  void prepare_rehash_in_place();

  u8* ctrl_;
  usize bucket_mask_;
  usize growth_left_;
  usize items_;
};

// The panic or allocation-error path of an infallible reservation.
[[noreturn]] void reserve_failed(TryReserveError e);

// The outcome of a lookup that also finds where the key would go.
struct FindOrSlot {
  bool found;
  usize index;  // the key's bucket, or the bucket to insert it into
};

template <class T>
class RawTable {
  static constexpr TableLayout LAYOUT = TableLayout::of<T>();
  static constexpr bool TRIVIAL = ::std::is_trivially_copyable_v<T>;

 public:
  constexpr RawTable() = default;
  static core::result::Result<RawTable, TryReserveError> try_with_capacity(usize capacity) {
    auto r = RawTableInner::with_capacity(LAYOUT, capacity);
    if (r.is_err()) return core::result::Err(r.error());
    return core::result::Ok(RawTable(r.value()));
  }
  static RawTable with_capacity(usize capacity) {
    auto r = RawTableInner::with_capacity(LAYOUT, capacity);
    if (r.is_err()) reserve_failed(r.error());
    return RawTable(r.value());
  }

  RawTable(RawTable&& o) noexcept : t_(o.t_) { o.t_ = RawTableInner(); }
  RawTable& operator=(RawTable&& o) noexcept(::std::is_nothrow_destructible_v<T>) {
    if (this != &o) {
      drop_all_and_free();
      t_ = o.t_;
      o.t_ = RawTableInner();
    }
    return *this;
  }
  RawTable(const RawTable&) = delete;
  RawTable& operator=(const RawTable&) = delete;
  ~RawTable() noexcept(::std::is_nothrow_destructible_v<T>) { drop_all_and_free(); }

  usize len() const { return t_.items_; }
  usize capacity() const { return t_.capacity(); }
  usize buckets() const { return t_.buckets(); }

  T* bucket(usize i) const { return reinterpret_cast<T*>(t_.ctrl_) - i - 1; }
  usize index_of(const T* p) const {
    return static_cast<usize>(reinterpret_cast<const T*>(t_.ctrl_) - p - 1);
  }

  // The element with `hash` for which `eq` holds, or null.
  template <class Eq>
  [[gnu::always_inline]] T* find(u64 hash, Eq&& eq) const {
    const u8 tag = group::h2(hash);
    ProbeSeq seq = t_.probe_seq(hash);
    for (;;) {
      const Group g = Group::load(t_.ctrl_ + seq.pos);
      for (BitMask m = g.match_byte(tag); m.any(); m.remove_lowest()) {
        T* p = bucket((seq.pos + m.lowest()) & t_.bucket_mask_);
        if (__builtin_expect(eq(*p), 1)) return p;
      }
      if (__builtin_expect(g.match_empty().any(), 1)) return nullptr;
      seq.move_next(t_.bucket_mask_);
    }
  }

  // The element's bucket, or the first free bucket of its probe sequence, in one pass.
  template <class Eq>
  FindOrSlot find_or_find_insert_slot(u64 hash, Eq&& eq) const {
    const u8 tag = group::h2(hash);
    ProbeSeq seq = t_.probe_seq(hash);
    usize slot = ~usize{0};
    for (;;) {
      const Group g = Group::load(t_.ctrl_ + seq.pos);
      for (BitMask m = g.match_byte(tag); m.any(); m.remove_lowest()) {
        const usize i = (seq.pos + m.lowest()) & t_.bucket_mask_;
        if (__builtin_expect(eq(*bucket(i)), 1)) return FindOrSlot{true, i};
      }
      if (slot == ~usize{0}) {
        const BitMask free = g.match_empty_or_deleted();
        if (free.any()) slot = (seq.pos + free.lowest()) & t_.bucket_mask_;
      }
      if (__builtin_expect(g.match_empty().any(), 1))
        return FindOrSlot{false, t_.fix_insert_slot(slot)};
      seq.move_next(t_.bucket_mask_);
    }
  }

  // Constructs `T(args...)` in `slot` (from find_or_find_insert_slot with the same hash),
  // growing the table first when the slot is EMPTY and no EMPTY bucket may be filled; the
  // arguments are untouched if growing panics.
  template <class Hasher, class... A>
  T* insert_in_slot(u64 hash, usize slot, Hasher&& hasher, A&&... args) {
    u8 old = t_.ctrl(slot);
    if (__builtin_expect(t_.growth_left_ == 0 && old == EMPTY, 0)) {
      reserve(1, hasher);
      slot = t_.find_insert_slot(hash);
      old = t_.ctrl(slot);
    }
    T* p = bucket(slot);
    ::new (static_cast<void*>(p)) T(::std::forward<A>(args)...);
    t_.record_item_insert_at(slot, old, hash);
    return p;
  }
  // Inserts without looking for an equal element.
  template <class Hasher, class... A>
  T* insert(u64 hash, Hasher&& hasher, A&&... args) {
    return insert_in_slot(hash, t_.find_insert_slot(hash), hasher, ::std::forward<A>(args)...);
  }

  // Drops the element at `p`.
  void erase(T* p) {
    const usize i = index_of(p);
    t_.erase(i);
    p->~T();
  }
  // Moves the element at `p` out of the table.
  T remove(T* p) {
    const usize i = index_of(p);
    t_.erase(i);
    T out(::std::move(*p));
    p->~T();
    return out;
  }

  // Drops every element; the allocation stays.
  void clear() {
    if (t_.is_empty_singleton()) return;
    drop_elements();
    t_.clear_no_drop();
  }

  // Room for `additional` more elements without another rebuild.
  template <class Hasher>
  void reserve(usize additional, Hasher&& hasher) {
    if (__builtin_expect(additional > t_.growth_left_, 0)) {
      auto r = reserve_rehash(additional, hasher);
      if (r.is_err()) reserve_failed(r.error());
    }
  }
  template <class Hasher>
  core::result::Result<Unit, TryReserveError> try_reserve(usize additional, Hasher&& hasher) {
    if (additional > t_.growth_left_) return reserve_rehash(additional, hasher);
    return core::result::Ok();
  }
  // Shrinks to the fewest buckets that hold max(len, min_size) elements; frees everything for
  // an empty table asked to hold none.
  template <class Hasher>
  void shrink_to(usize min_size, Hasher&& hasher) {
    if (min_size < t_.items_) min_size = t_.items_;
    if (min_size == 0) {
      RawTable empty;
      swap(empty);
      return;
    }
    Option<usize> min_buckets = capacity_to_buckets(min_size);
    if (min_buckets.is_none() || *min_buckets >= t_.buckets()) return;
    if (t_.items_ == 0) {
      RawTable fresh = with_capacity(min_size);
      swap(fresh);
      return;
    }
    auto r = resize(min_size, hasher);
    if (r.is_err()) reserve_failed(r.error());
  }

  // Keeps the elements for which `keep(element)` holds, dropping the others.
  template <class F>
  void retain(F&& keep) {
    for (Iter it = begin(); it != end(); ++it) {
      if (!keep(*it)) erase(&*it);
    }
  }

  // A copy: the same buckets and control bytes, each element copied by `copy(element)` (which
  // returns a T). A panicking copy leaves nothing behind.
  template <class Copy>
  RawTable clone_with(Copy&& copy) const {
    if (t_.is_empty_singleton()) return RawTable();
    auto r = RawTableInner::with_buckets(LAYOUT, t_.buckets());
    if (r.is_err()) reserve_failed(r.error());
    RawTable out(r.value());
    __builtin_memcpy(out.t_.ctrl_, t_.ctrl_, t_.buckets() + WIDTH);
    // Until every element is there, the copy owns only those below `done`.
    struct Guard {
      RawTable* table;
      usize done;
      bool armed = true;
      ~Guard() {
        if (!armed) return;
        for (usize i = 0; i < done; ++i)
          if (group::is_full(table->t_.ctrl(i))) table->bucket(i)->~T();
        table->t_.free_buckets(LAYOUT);
        table->t_ = RawTableInner();
      }
    } guard{&out, 0};
    for (; guard.done < t_.buckets(); ++guard.done) {
      const usize i = guard.done;
      if (group::is_full(t_.ctrl(i))) ::new (static_cast<void*>(out.bucket(i))) T(copy(*bucket(i)));
    }
    guard.armed = false;
    out.t_.items_ = t_.items_;
    out.t_.growth_left_ = t_.growth_left_;
    return out;
  }

  void swap(RawTable& o) {
    RawTableInner t = t_;
    t_ = o.t_;
    o.t_ = t;
  }

  // Iteration over the full buckets, group by group. The table must not change while an
  // iterator is in use, except that the element just visited may be erased.
  class Iter {
   public:
    T& operator*() const { return *cur_; }
    T* operator->() const { return cur_; }
    Iter& operator++() {
      cur_ = next();
      return *this;
    }
    bool operator!=(const Iter& o) const { return cur_ != o.cur_; }
    bool operator==(const Iter& o) const { return cur_ == o.cur_; }
    // Elements not visited yet, the current one included.
    usize remaining() const { return cur_ == nullptr ? 0 : left_ + 1; }

   private:
    friend class RawTable;
    Iter() = default;
    explicit Iter(const RawTable& table) : table_(&table), bits_(0), left_(table.t_.items_) {
      if (left_ != 0) bits_ = Group::load_aligned(table.t_.ctrl_).match_full();
      cur_ = next();
    }
    T* next() {
      if (left_ == 0) return nullptr;
      while (!bits_.any()) {
        group_ += WIDTH;
        bits_ = Group::load_aligned(table_->t_.ctrl_ + group_).match_full();
      }
      const usize i = group_ + bits_.lowest();
      bits_.remove_lowest();
      --left_;
      return table_->bucket(i);
    }

    const RawTable* table_ = nullptr;
    usize group_ = 0;
    BitMask bits_{0};
    usize left_ = 0;
    T* cur_ = nullptr;
  };
  Iter begin() const { return Iter(*this); }
  Iter end() const { return Iter(); }

 private:
  explicit RawTable(RawTableInner t) : t_(t) {}

  void drop_elements() {
    if constexpr (!::std::is_trivially_destructible_v<T>) {
      for (Iter it = begin(); it != end(); ++it) it->~T();
    }
  }
  void drop_all_and_free() {
    if (t_.is_empty_singleton()) return;
    drop_elements();
    t_.free_buckets(LAYOUT);
    t_ = RawTableInner();
  }

  // Moves the element at `from` into the uninitialized `to`, leaving `from` uninitialized.
  static void relocate(T* from, T* to) {
    if constexpr (TRIVIAL) {
      __builtin_memcpy(static_cast<void*>(to), static_cast<const void*>(from), sizeof(T));
    } else {
      ::new (static_cast<void*>(to)) T(::std::move(*from));
      from->~T();
    }
  }
  static void swap_elements(T* a, T* b) {
    alignas(T) unsigned char tmp[sizeof(T)];
    T* t = reinterpret_cast<T*>(tmp);
    relocate(a, t);
    relocate(b, a);
    relocate(t, b);
  }

  template <class Hasher>
  core::result::Result<Unit, TryReserveError> reserve_rehash(usize additional, Hasher& hasher) {
    usize new_items;
    if (__builtin_add_overflow(t_.items_, additional, &new_items))
      return core::result::Err(TryReserveError::capacity_overflow());
    const usize full = t_.full_capacity();
    if (new_items <= full / 2) {
      rehash_in_place(hasher);
      return core::result::Ok();
    }
    return resize(new_items > full + 1 ? new_items : full + 1, hasher);
  }

  // Moves every element into a new table for `capacity` elements.
  template <class Hasher>
  core::result::Result<Unit, TryReserveError> resize(usize capacity, Hasher& hasher) {
    auto r = RawTableInner::with_capacity(LAYOUT, capacity);
    if (r.is_err()) return core::result::Err(r.error());
    RawTable fresh(r.value());
    // Elements that reached the new table are its own; if hashing panics, they are dropped
    // with it, and the old table keeps the rest (a moved-out bucket becomes a tombstone).
    for (Iter it = begin(); it != end(); ++it) {
      T* from = &*it;
      const u64 hash = hasher(static_cast<const T&>(*from));
      const usize to = fresh.t_.find_insert_slot(hash);
      fresh.t_.record_item_insert_at(to, EMPTY, hash);
      relocate(from, fresh.bucket(to));
      if constexpr (!TRIVIAL) {
        t_.set_ctrl(index_of(from), DELETED);
        --t_.items_;
      }
    }
    if constexpr (TRIVIAL) {
      // The bytes were copied; the old buckets are given back without dropping anything.
      t_.items_ = 0;
    }
    t_.free_buckets(LAYOUT);
    t_ = fresh.t_;
    fresh.t_ = RawTableInner();
    return core::result::Ok();
  }

  // Rebuilds the table in its own buckets, which clears every tombstone.
  template <class Hasher>
  void rehash_in_place(Hasher& hasher) {
    t_.prepare_rehash_in_place();
    // While this runs, a DELETED bucket holds an element still to place. If hashing panics,
    // those elements are dropped and the table is left with the ones already placed.
    struct Guard {
      RawTable* table;
      bool armed = true;
      ~Guard() {
        if (!armed) return;
        RawTableInner& t = table->t_;
        for (usize i = 0; i < t.buckets(); ++i) {
          if (t.ctrl(i) != DELETED) continue;
          t.set_ctrl(i, EMPTY);
          table->bucket(i)->~T();
          --t.items_;
        }
        t.growth_left_ = t.full_capacity() - t.items_;
      }
    } guard{this};
    for (usize i = 0; i < t_.buckets(); ++i) {
      if (t_.ctrl(i) != DELETED) continue;
      T* here = bucket(i);
      for (;;) {
        const u64 hash = hasher(static_cast<const T&>(*here));
        const usize new_i = t_.find_insert_slot(hash);
        if (t_.is_in_same_group(i, new_i, hash)) {
          t_.set_ctrl_h2(i, hash);
          break;
        }
        T* there = bucket(new_i);
        const u8 prev = t_.replace_ctrl_h2(new_i, hash);
        if (prev == EMPTY) {
          t_.set_ctrl(i, EMPTY);
          relocate(here, there);
          break;
        }
        // `there` held an element still to place: trade places and place that one next.
        swap_elements(here, there);
      }
    }
    guard.armed = false;
    t_.growth_left_ = t_.full_capacity() - t_.items_;
  }

  RawTableInner t_;
};

}  // namespace vela::alloc::collections::hash::raw_table
