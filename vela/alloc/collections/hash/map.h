// HashMap<K, V, S>: an unordered map from keys to values, hashed by the builder S.
//
//   vela::HashMap<vela::String, u64> counts;          // keyed randomly (std's RandomState)
//   counts.entry(vela::String::from(word)).or_insert(0) += 1;
//   if (const u64* n = counts.get("the"_s)) ...
//   for (auto [word, n] : counts) ...
//
// The table is RawTable (raw_table.h): open addressing over groups of control bytes, at most
// 7/8 full, growing by rebuilding. Keys are hashed by `core::hash::Hash` through hashers from
// the builder; a key is also found by any type it borrows as (`core::hash::Borrow`: a String
// by its Str, a Vec by its Slice), or by a value that converts to the key type. Iteration
// order is unspecified and changes as the map changes.
//
// Pointers and references into the map, entries and iterators stay valid until the map is
// changed (an insertion may rebuild the table; a removal drops its element); an iterator may
// not be used across any change but `retain`'s own. Memory comes from the allocation entry
// points; `try_reserve` reports capacity overflow and allocator refusal as a TryReserveError,
// every other growth panics with "capacity overflow" or takes the allocation-error path.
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
#include "vela/core/tuple/tuple.h"
#include "vela/types.h"

namespace vela::alloc::collections::hash_map {

namespace detail {

template <class K, class V>
struct KeyValue {
  K key;
  V value;
};
template <class K, class V>
struct KeyOfPair {
  static const K& key(const KeyValue<K, V>& kv) { return kv.key; }
};
// What the cursors hand out of an entry.
template <class K, class V, class Ref>
struct Both {
  static Ref make(KeyValue<K, V>& kv) { return Ref{kv.key, kv.value}; }
};
template <class K, class V>
struct KeyPart {
  static const K& make(KeyValue<K, V>& kv) { return kv.key; }
};
template <class K, class V>
struct ValuePart {
  static V& make(KeyValue<K, V>& kv) { return kv.value; }
};
template <class K, class V>
struct TakePair {
  static Tuple<K, V> make(KeyValue<K, V>&& kv) {
    return Tuple<K, V>{::std::move(kv.key), ::std::move(kv.value)};
  }
};

}  // namespace detail

using hash::hash_table::Lookup;

template <class K, class V, class S>
class HashMap;

// An entry whose key is in the map.
template <class K, class V, class S>
class OccupiedEntry {
  using KV = detail::KeyValue<K, V>;

 public:
  const K& key() const { return kv_->key; }
  const V& get() const { return kv_->value; }
  V& get_mut() { return kv_->value; }
  // The value, for as long as the map is not changed.
  V& into_mut() { return kv_->value; }
  // Replaces the value, returning the old one.
  V insert(V value) {
    V old(::std::move(kv_->value));
    kv_->value.~V();
    ::new (static_cast<void*>(&kv_->value)) V(::std::move(value));
    return old;
  }
  V remove() { return ::std::move(remove_entry()._1); }
  Tuple<K, V> remove_entry() {
    KV kv = map_->table_.remove(kv_);
    return Tuple<K, V>{::std::move(kv.key), ::std::move(kv.value)};
  }

 private:
  friend class HashMap<K, V, S>;
  OccupiedEntry(HashMap<K, V, S>* map, KV* kv) : map_(map), kv_(kv) {}
  HashMap<K, V, S>* map_;
  KV* kv_;
};

// An entry whose key is not in the map: it holds the key and where it would go.
template <class K, class V, class S>
class VacantEntry {
 public:
  const K& key() const { return key_; }
  K into_key() && { return ::std::move(key_); }
  // Inserts the key with `value`, returning the value in the map.
  V& insert(V value) {
    return map_->insert_in_slot(hash_, slot_, ::std::move(key_), ::std::move(value))->value;
  }

 private:
  friend class HashMap<K, V, S>;
  VacantEntry(HashMap<K, V, S>* map, u64 hash, usize slot, K&& key)
      : map_(map), hash_(hash), slot_(slot), key_(::std::move(key)) {}
  HashMap<K, V, S>* map_;
  u64 hash_;
  usize slot_;
  K key_;
};

// A key's place in the map, occupied or vacant: `map.entry(k).or_insert(v)`.
template <class K, class V, class S>
class Entry {
 public:
  Entry(Entry&& o) : occupied_(o.occupied_) {
    if (occupied_) {
      ::new (static_cast<void*>(&occ_)) OccupiedEntry<K, V, S>(o.occ_);
    } else {
      ::new (static_cast<void*>(&vac_)) VacantEntry<K, V, S>(::std::move(o.vac_));
    }
  }
  Entry(const Entry&) = delete;
  Entry& operator=(const Entry&) = delete;
  ~Entry() {
    if (!occupied_) vac_.~VacantEntry<K, V, S>();
  }

  bool is_occupied() const { return occupied_; }
  bool is_vacant() const { return !occupied_; }
  // The entry as the one it is, or null.
  OccupiedEntry<K, V, S>* as_occupied() { return occupied_ ? &occ_ : nullptr; }
  VacantEntry<K, V, S>* as_vacant() { return occupied_ ? nullptr : &vac_; }

  const K& key() const { return occupied_ ? occ_.key() : vac_.key(); }

  // The value, after inserting `value` if the key was vacant.
  V& or_insert(V value) {
    if (occupied_) return occ_.into_mut();
    return vac_.insert(::std::move(value));
  }
  // As or_insert, with the value made by `f()` only when it is needed.
  template <class F>
  V& or_insert_with(F&& f) {
    if (occupied_) return occ_.into_mut();
    return vac_.insert(f());
  }
  // As or_insert_with, with `f(key)`.
  template <class F>
  V& or_insert_with_key(F&& f) {
    if (occupied_) return occ_.into_mut();
    V value = f(static_cast<const K&>(vac_.key()));
    return vac_.insert(::std::move(value));
  }
  V& or_default() {
    if (occupied_) return occ_.into_mut();
    return vac_.insert(V());
  }
  // Runs `f(value)` if the key is there; the entry goes on either way.
  template <class F>
  Entry&& and_modify(F&& f) && {
    if (occupied_) f(occ_.get_mut());
    return static_cast<Entry&&>(*this);
  }
  // Sets the value whether or not the key was there, returning the value in the map.
  V& insert_entry(V value) {
    if (occupied_) {
      occ_.insert(::std::move(value));
      return occ_.into_mut();
    }
    return vac_.insert(::std::move(value));
  }

 private:
  friend class HashMap<K, V, S>;
  explicit Entry(OccupiedEntry<K, V, S> o) : occupied_(true) {
    ::new (static_cast<void*>(&occ_)) OccupiedEntry<K, V, S>(o);
  }
  explicit Entry(VacantEntry<K, V, S>&& v) : occupied_(false) {
    ::new (static_cast<void*>(&vac_)) VacantEntry<K, V, S>(::std::move(v));
  }

  bool occupied_;
  union {
    OccupiedEntry<K, V, S> occ_;
    VacantEntry<K, V, S> vac_;
  };
};

template <class K, class V, class S>
class HashMap : public hash::hash_table::HashTable<HashMap<K, V, S>, K, detail::KeyValue<K, V>, S,
                                                   detail::KeyOfPair<K, V>> {
  using KV = detail::KeyValue<K, V>;
  using Base = hash::hash_table::HashTable<HashMap, K, KV, S, detail::KeyOfPair<K, V>>;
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
  using mapped_type = V;

  HashMap() requires ::std::is_default_constructible_v<S>
  = default;
  using Base::with_capacity;
  // A map of copies of the pairs; a later pair replaces an earlier one with an equal key.
  static HashMap from(
      ::std::initializer_list<Tuple<K, V>> pairs) requires ::std::is_copy_constructible_v<K> &&
      ::std::is_copy_constructible_v<V> && ::std::is_default_constructible_v<S> {
    HashMap m = with_capacity(pairs.size());
    for (const Tuple<K, V>& p : pairs) m.insert(K(p._0), V(p._1));
    return m;
  }

  HashMap(HashMap&&) = default;
  HashMap& operator=(HashMap&&) = default;
  HashMap(const HashMap&) = delete;
  HashMap& operator=(const HashMap&) = delete;

  // A copy with the same builder, keys and values (copied by their `clone()` where they have
  // one).
  HashMap clone() const requires hash::hash_table::Cloneable<K> && hash::hash_table::Cloneable<V> &&
      ::std::is_copy_constructible_v<S> {
    using hash::hash_table::clone_of;
    return HashMap(table_.clone_with([](const KV& kv) {
      return KV{clone_of(kv.key), clone_of(kv.value)};
    }),
                   S(hash_builder_));
  }

  // with_capacity, with_hasher, with_capacity_and_hasher, len, is_empty, capacity, hasher,
  // reserve, try_reserve, shrink_to_fit, shrink_to and clear are HashTable's.

  // Inserts or replaces; the old value when the key was there (the key in the map stays).
  Option<V> insert(K key, V value) {
    const u64 hash = make_hash(key);
    hash::raw_table::FindOrSlot f = table_.find_or_find_insert_slot(hash, equal_to(key));
    if (f.found) {
      KV* kv = table_.bucket(f.index);
      Option<V> old(::std::move(kv->value));
      kv->value.~V();
      ::new (static_cast<void*>(&kv->value)) V(::std::move(value));
      return old;
    }
    insert_in_slot(hash, f.index, ::std::move(key), ::std::move(value));
    return None;
  }

  Entry<K, V, S> entry(K key) {
    const u64 hash = make_hash(key);
    hash::raw_table::FindOrSlot f = table_.find_or_find_insert_slot(hash, equal_to(key));
    if (f.found) return Entry<K, V, S>(OccupiedEntry<K, V, S>(this, table_.bucket(f.index)));
    return Entry<K, V, S>(VacantEntry<K, V, S>(this, hash, f.index, ::std::move(key)));
  }

  template <class Q>
  requires Lookup<K, Q>
  [[nodiscard]] const V* get(const Q& key) const {
    const KV* kv = find(key);
    return kv ? &kv->value : nullptr;
  }
  template <class Q>
  requires Lookup<K, Q>
  [[nodiscard]] V* get_mut(const Q& key) {
    KV* kv = find(key);
    return kv ? &kv->value : nullptr;
  }
  template <class Q>
  requires Lookup<K, Q>
  [[nodiscard]] Option<Tuple<const K&, const V&>> get_key_value(const Q& key) const {
    const KV* kv = find(key);
    if (!kv) return None;
    return Tuple<const K&, const V&>{kv->key, kv->value};
  }
  template <class Q>
  requires Lookup<K, Q>
  [[nodiscard]] bool contains_key(const Q& key) const { return find(key) != nullptr; }

  template <class Q>
  requires Lookup<K, Q> Option<V> remove(const Q& key) {
    KV* kv = find(key);
    if (!kv) return None;
    KV out = table_.remove(kv);
    return Option<V>(::std::move(out.value));
  }
  template <class Q>
  requires Lookup<K, Q> Option<Tuple<K, V>> remove_entry(const Q& key) {
    KV* kv = find(key);
    if (!kv) return None;
    KV out = table_.remove(kv);
    return Option<Tuple<K, V>>(Tuple<K, V>{::std::move(out.key), ::std::move(out.value)});
  }

  // Keeps the pairs for which `keep(key, value)` holds.
  template <class F>
  void retain(F&& keep) {
    table_.retain([&](KV& kv) { return keep(static_cast<const K&>(kv.key), kv.value); });
  }

  // Iteration: `for (auto [k, v] : map)` gives `const K&` and `V&` (`const V&` through a const
  // map); keys(), values() and values_mut() give one side.
  using Iter = typename Base::template Cursor<Tuple<const K&, const V&>,
                                              detail::Both<K, V, Tuple<const K&, const V&>>>;
  using IterMut =
      typename Base::template Cursor<Tuple<const K&, V&>, detail::Both<K, V, Tuple<const K&, V&>>>;
  using Keys = typename Base::template Cursor<const K&, detail::KeyPart<K, V>>;
  using Values = typename Base::template Cursor<const V&, detail::ValuePart<K, V>>;
  using ValuesMut = typename Base::template Cursor<V&, detail::ValuePart<K, V>>;
  template <class C>
  using Range = typename Base::template Range<C>;

  IterMut begin() { return IterMut(table_.begin()); }
  IterMut end() { return IterMut(table_.end()); }
  Iter begin() const { return Iter(table_.begin()); }
  Iter end() const { return Iter(table_.end()); }
  Range<Iter> iter() const { return {begin(), end()}; }
  Range<IterMut> iter_mut() { return {begin(), end()}; }
  Range<Keys> keys() const { return {Keys(table_.begin()), Keys(table_.end())}; }
  Range<Values> values() const { return {Values(table_.begin()), Values(table_.end())}; }
  Range<ValuesMut> values_mut() { return {ValuesMut(table_.begin()), ValuesMut(table_.end())}; }

  // Takes every pair out (HashTable's Drain): `next()` gives Option<Tuple<K, V>>.
  using Drain = typename Base::template Drain<Tuple<K, V>, detail::TakePair<K, V>>;
  Drain drain() { return this->template make_drain<Tuple<K, V>, detail::TakePair<K, V>>(); }

  // Same length, and every key maps to an equal value in both.
  friend bool operator==(const HashMap& a, const HashMap& b) {
    if (a.len() != b.len()) return false;
    for (auto [k, v] : a) {
      const V* w = b.get(k);
      if (w == nullptr || !(*w == v)) return false;
    }
    return true;
  }

 private:
  friend Base;
  friend class OccupiedEntry<K, V, S>;
  friend class VacantEntry<K, V, S>;

  HashMap(Table&& table, S&& hash_builder) : Base(::std::move(table), ::std::move(hash_builder)) {}

  KV* insert_in_slot(u64 hash, usize slot, K&& key, V&& value) {
    return table_.insert_in_slot(hash, slot, hasher_fn(), KV{::std::move(key), ::std::move(value)});
  }
};

}  // namespace vela::alloc::collections::hash_map

namespace vela::alloc::collections {
using hash_map::HashMap;
}

namespace vela::core::fmt {
// {k: v, ...}, through the map builder.
template <class K, class V, class S>
requires Implements<Debug, K> && Implements<Debug, V>
struct Debug<::vela::alloc::collections::hash_map::HashMap<K, V, S>> {
  static Result fmt(const ::vela::alloc::collections::hash_map::HashMap<K, V, S>& m, Formatter& f) {
    builders::DebugMap b = f.debug_map();
    for (auto [k, v] : m) b.entry(DynDebug(k), DynDebug(v));
    return b.finish();
  }
};
}  // namespace vela::core::fmt
