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

#include "vela/alloc/collections/hash/map.h"
#include "vela/alloc/collections/hash/raw_table.h"
#include "vela/alloc/collections/try_reserve_error.h"
#include "vela/core/fmt/formatter.h"
#include "vela/core/hash/hash.h"
#include "vela/core/mem/move.h"
#include "vela/core/option/option.h"
#include "vela/core/result/result.h"
#include "vela/types.h"

namespace vela::alloc::collections::hash_set {

template <class K, class S>
class HashSet {
  using Table = hash::raw_table::RawTable<K>;
  static_assert(core::hash::Hashable<K>, "the key type of a HashSet needs a Hash implementation");

 public:
  using key_type = K;

  HashSet() requires ::std::is_default_constructible_v<S> : hash_builder_() {}
  static HashSet with_capacity(usize capacity) requires ::std::is_default_constructible_v<S> {
    return HashSet(Table::with_capacity(capacity), S());
  }
  static HashSet with_hasher(S hash_builder) { return HashSet(Table(), ::std::move(hash_builder)); }
  static HashSet with_capacity_and_hasher(usize capacity, S hash_builder) {
    return HashSet(Table::with_capacity(capacity), ::std::move(hash_builder));
  }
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

  HashSet clone() const requires hash_map::detail::Cloneable<K> &&
      ::std::is_copy_constructible_v<S> {
    return HashSet(table_.clone_with([](const K& k) { return hash_map::detail::clone_of(k); }),
                   S(hash_builder_));
  }

  usize len() const { return table_.len(); }
  bool is_empty() const { return table_.len() == 0; }
  usize capacity() const { return table_.capacity(); }
  const S& hasher() const { return hash_builder_; }

  void reserve(usize additional) { table_.reserve(additional, hasher_fn()); }
  [[nodiscard]] core::result::Result<Unit, TryReserveError> try_reserve(usize additional) {
    return table_.try_reserve(additional, hasher_fn());
  }
  void shrink_to_fit() { table_.shrink_to(0, hasher_fn()); }
  void shrink_to(usize min_capacity) { table_.shrink_to(min_capacity, hasher_fn()); }
  void clear() { table_.clear(); }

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
  requires hash_map::detail::Lookup<K, Q>
  [[nodiscard]] bool contains(const Q& key) const { return find(key) != nullptr; }
  // The key in the set equal to `key`, or null.
  template <class Q>
  requires hash_map::detail::Lookup<K, Q>
  [[nodiscard]] const K* get(const Q& key) const { return find(key); }
  // Removes the key; whether it was there.
  template <class Q>
  requires hash_map::detail::Lookup<K, Q>
  bool remove(const Q& key) {
    K* k = find(key);
    if (!k) return false;
    table_.erase(k);
    return true;
  }
  // Removes the key and hands it back.
  template <class Q>
  requires hash_map::detail::Lookup<K, Q> Option<K> take(const Q& key) {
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

  class Iter {
   public:
    const K& operator*() const { return *it_; }
    const K* operator->() const { return &*it_; }
    Iter& operator++() {
      ++it_;
      return *this;
    }
    bool operator!=(const Iter& o) const { return it_ != o.it_; }
    bool operator==(const Iter& o) const { return it_ == o.it_; }
    usize remaining() const { return it_.remaining(); }

   private:
    friend class HashSet;
    explicit Iter(typename Table::Iter it) : it_(it) {}
    typename Table::Iter it_;
  };
  Iter begin() const { return Iter(table_.begin()); }
  Iter end() const { return Iter(table_.end()); }

  // Takes every key out, as HashMap::drain does.
  class Drain {
   public:
    Drain(Drain&& o) : set_(o.set_), it_(o.it_) { o.set_ = nullptr; }
    Drain(const Drain&) = delete;
    Drain& operator=(const Drain&) = delete;
    ~Drain() {
      if (set_ == nullptr) return;
      while (it_ != set_->table_.end()) next();
      set_->table_.clear();
    }
    Option<K> next() {
      if (it_ == set_->table_.end()) return None;
      K* at = &*it_;
      ++it_;
      return Option<K>(set_->table_.remove(at));
    }

   private:
    friend class HashSet;
    explicit Drain(HashSet* set) : set_(set), it_(set->table_.begin()) {}
    HashSet* set_;
    typename Table::Iter it_;
  };
  Drain drain() { return Drain(this); }

  friend bool operator==(const HashSet& a, const HashSet& b) {
    return a.len() == b.len() && a.is_subset(b);
  }

 private:
  HashSet(Table&& table, S&& hash_builder)
      : table_(::std::move(table)), hash_builder_(::std::move(hash_builder)) {}

  template <class Q>
  u64 make_hash(const Q& key) const {
    return core::hash::hash_one(hash_builder_, key);
  }
  auto hasher_fn() const {
    return [this](const K& k) { return make_hash(k); };
  }
  auto equal_to(const K& key) const {
    return [&key](const K& k) { return k == key; };
  }
  template <class Q>
  K* find(const Q& key) const {
    if constexpr (core::hash::BorrowsAs<K, Q>) {
      return table_.find(make_hash(key),
                         [&key](const K& k) { return core::hash::Borrow<K, Q>::borrow(k) == key; });
    } else {
      const K& converted = key;
      return find<K>(converted);
    }
  }

  Table table_;
  S hash_builder_;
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
