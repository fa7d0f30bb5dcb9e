// HashSet<K, S>: an unordered set of keys, hashed by the builder S.
//
//   vela::HashSet<u64> seen;
//   if (seen.insert(id)) ...                 // true when the id is new
//
// The same table as HashMap (raw_table.h) with the keys alone in its buckets, and the same
// rules: keys are found by themselves, by a view they borrow as, or by a value that converts
// to the key type; references and iterators last until the set changes; `try_reserve` reports
// growth failures, everything else that grows panics or takes the allocation-error path.
#pragma once

#include <initializer_list>
#include <type_traits>

#include "vela/alloc/collections/hash/hash_table.h"
#include "vela/alloc/collections/hash/raw_table.h"
#include "vela/alloc/collections/try_reserve_error.h"
#include "vela/core/fmt/formatter.h"
#include "vela/core/hash/hash.h"
#include "vela/core/mem/move.h"
#include "vela/core/option/option.h"
#include "vela/core/result/result.h"
#include "vela/types.h"

namespace vela::alloc::collections::hash_set {

namespace detail {
template <class K>
struct KeyOfKey {
  static const K& key(const K& k) { return k; }
  static const K& make(K& k) { return k; }
};
template <class K>
struct TakeKey {
  static K make(K&& k) { return ::std::move(k); }
};
}  // namespace detail

using hash::hash_table::Lookup;

template <class K, class S>
class HashSet : public hash::hash_table::HashTable<HashSet<K, S>, K, K, S, detail::KeyOfKey<K>> {
  using Base = hash::hash_table::HashTable<HashSet, K, K, S, detail::KeyOfKey<K>>;
  using Table = typename Base::Table;
  using Base::equal_to;
  using Base::find;
  using Base::hash_builder_;
  using Base::hasher_fn;
  using Base::make_hash;
  using Base::table_;

 public:
  using Base::len;
  using key_type = K;

  HashSet() requires ::std::is_default_constructible_v<S>
  = default;
  using Base::with_capacity;
  // A set of copies of the keys.
  static HashSet from(::std::initializer_list<K> keys) requires ::std::is_copy_constructible_v<K> &&
      ::std::is_default_constructible_v<S> {
    HashSet s = with_capacity(keys.size());
    for (const K& k : keys) s.insert(K(k));
    return s;
  }

  HashSet(HashSet&&) = default;
  HashSet& operator=(HashSet&&) = default;
  HashSet(const HashSet&) = delete;
  HashSet& operator=(const HashSet&) = delete;

  HashSet clone() const requires hash::hash_table::Cloneable<K> &&
      ::std::is_copy_constructible_v<S> {
    return HashSet(table_.clone_with([](const K& k) { return hash::hash_table::clone_of(k); }),
                   S(hash_builder_));
  }

  // with_capacity, with_hasher, with_capacity_and_hasher, len, is_empty, capacity, hasher,
  // reserve, try_reserve, shrink_to_fit, shrink_to and clear are HashTable's.

  // Adds the key; false (and the key dropped) when an equal one was there.
  bool insert(K key) {
    const u64 hash = make_hash(key);
    hash::raw_table::FindOrSlot f = table_.find_or_find_insert_slot(hash, equal_to(key));
    if (f.found) return false;
    table_.insert_in_slot(hash, f.index, hasher_fn(), ::std::move(key));
    return true;
  }
  // Adds the key, replacing an equal one, which is returned.
  Option<K> replace(K key) {
    const u64 hash = make_hash(key);
    hash::raw_table::FindOrSlot f = table_.find_or_find_insert_slot(hash, equal_to(key));
    if (f.found) {
      K* slot = table_.bucket(f.index);
      Option<K> old(::std::move(*slot));
      slot->~K();
      ::new (static_cast<void*>(slot)) K(::std::move(key));
      return old;
    }
    table_.insert_in_slot(hash, f.index, hasher_fn(), ::std::move(key));
    return None;
  }

  template <class Q>
  requires Lookup<K, Q>
  [[nodiscard]] bool contains(const Q& key) const { return find(key) != nullptr; }
  // The key in the set equal to `key`, or null.
  template <class Q>
  requires Lookup<K, Q>
  [[nodiscard]] const K* get(const Q& key) const { return find(key); }
  // Removes the key; whether it was there.
  template <class Q>
  requires Lookup<K, Q>
  bool remove(const Q& key) {
    K* k = find(key);
    if (!k) return false;
    table_.erase(k);
    return true;
  }
  // Removes the key and hands it back.
  template <class Q>
  requires Lookup<K, Q> Option<K> take(const Q& key) {
    K* k = find(key);
    if (!k) return None;
    return Option<K>(table_.remove(k));
  }

  template <class F>
  void retain(F&& keep) {
    table_.retain([&](K& k) { return keep(static_cast<const K&>(k)); });
  }

  // Whether every key of this set is in `other`, and the other way round; whether no key is
  // in both.
  bool is_subset(const HashSet& other) const {
    if (len() > other.len()) return false;
    for (const K& k : *this)
      if (!other.contains(k)) return false;
    return true;
  }
  bool is_superset(const HashSet& other) const { return other.is_subset(*this); }
  bool is_disjoint(const HashSet& other) const {
    const HashSet& small = len() <= other.len() ? *this : other;
    const HashSet& large = len() <= other.len() ? other : *this;
    for (const K& k : small)
      if (large.contains(k)) return false;
    return true;
  }

  using Iter = typename Base::template Cursor<const K&, detail::KeyOfKey<K>>;
  Iter begin() const { return Iter(table_.begin()); }
  Iter end() const { return Iter(table_.end()); }

  // Takes every key out (HashTable's Drain): `next()` gives Option<K>.
  using Drain = typename Base::template Drain<K, detail::TakeKey<K>>;
  Drain drain() { return this->template make_drain<K, detail::TakeKey<K>>(); }

  friend bool operator==(const HashSet& a, const HashSet& b) {
    return a.len() == b.len() && a.is_subset(b);
  }

 private:
  friend Base;
  HashSet(Table&& table, S&& hash_builder) : Base(::std::move(table), ::std::move(hash_builder)) {}
};

}  // namespace vela::alloc::collections::hash_set

namespace vela::alloc::collections {
using hash_set::HashSet;
}

namespace vela::core::fmt {
// {a, b, ...}, through the set builder.
template <class K, class S>
requires Implements<Debug, K>
struct Debug<::vela::alloc::collections::hash_set::HashSet<K, S>> {
  static Result fmt(const ::vela::alloc::collections::hash_set::HashSet<K, S>& s, Formatter& f) {
    builders::DebugSet b = f.debug_set();
    for (const K& k : s) b.entry(DynDebug(k));
    return b.finish();
  }
};
}  // namespace vela::core::fmt
