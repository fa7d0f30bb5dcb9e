// BTreeSet<K>: an ordered set, a BTreeMap whose values take no room.
//
// Keys are ordered as in BTreeMap (map.h): the three-way operator of the key type, or `<`.
// Lookups and iteration never allocate.
#pragma once

#include "vela/alloc/collections/btree/map.h"
#include "vela/core/fmt/builders.h"
#include "vela/core/fmt/formatter.h"
#include "vela/core/mem/move.h"
#include "vela/core/ops/bound.h"
#include "vela/core/option/option.h"
#include "vela/types.h"

namespace vela::alloc::collections::btree_set {

// The value of every set entry: empty, so the nodes store keys only.
struct SetValue {
  friend constexpr bool operator==(SetValue, SetValue) { return true; }
};

template <class K>
class BTreeSet {
  using Map = btree_map::BTreeMap<K, SetValue>;
  using Location = core::panic::location::Location;

 public:
  // The keys of a map iterator.
  template <class MapIter>
  class Keys {
   public:
    explicit Keys(MapIter it) : it_(it) {}
    [[nodiscard]] Option<const K*> next() { return project(it_.next()); }
    [[nodiscard]] Option<const K*> next_back() { return project(it_.next_back()); }

    template <class Cursor>
    class KeyCursor {
     public:
      explicit KeyCursor(Cursor c) : c_(c) {}
      const K& operator*() const { return (*c_).key; }
      KeyCursor& operator++() {
        ++c_;
        return *this;
      }
      friend bool operator==(const KeyCursor& a, const KeyCursor& b) { return a.c_ == b.c_; }

     private:
      Cursor c_;
    };
    auto begin() const { return KeyCursor<decltype(it_.begin())>(it_.begin()); }
    auto end() const { return KeyCursor<decltype(it_.end())>(it_.end()); }
    auto rev() const { return Keys<decltype(it_.rev())>(it_.rev()); }

   private:
    template <class R>
    static Option<const K*> project(R r) {
      if (r.is_none()) return None;
      return Option<const K*>(&r->key);
    }
    MapIter it_;
  };
  using Iter = Keys<typename Map::Iter>;

  BTreeSet() = default;
  BTreeSet(BTreeSet&&) noexcept = default;
  BTreeSet& operator=(BTreeSet&&) noexcept = default;
  BTreeSet clone() const requires ::std::is_copy_constructible_v<K> {
    BTreeSet out;
    out.map_ = map_.clone();
    return out;
  }

  usize len() const { return map_.len(); }
  bool is_empty() const { return map_.is_empty(); }
  void clear() { map_.clear(); }

  // Adds a key; false when it was present already (the stored key stays).
  bool insert(K key) { return map_.insert(::std::move(key), SetValue{}).is_none(); }
  template <class Q = K>
  requires btree::KeyProbe<Q, K>
  bool contains(const Q& key) const { return map_.contains_key(key); }
  // The stored key equal to `key`, or null.
  template <class Q = K>
  requires btree::KeyProbe<Q, K>
  const K* get(const Q& key) const {
    auto kv = map_.get_key_value(key);
    return kv.is_some() ? &kv->key : nullptr;
  }
  // Removes a key; false when absent.
  template <class Q = K>
  requires btree::KeyProbe<Q, K>
  bool remove(const Q& key) { return map_.remove_entry(key).is_some(); }
  // Removes and returns the stored key.
  template <class Q = K>
  requires btree::KeyProbe<Q, K> Option<K> take(const Q& key) {
    return first_of(map_.remove_entry(key));
  }

  const K* first() const { return key_of(map_.first_key_value()); }
  const K* last() const { return key_of(map_.last_key_value()); }
  Option<K> pop_first() { return first_of(map_.pop_first()); }
  Option<K> pop_last() { return first_of(map_.pop_last()); }

  Iter iter() const { return Iter(map_.iter()); }
  auto begin() const { return iter().begin(); }
  auto end() const { return iter().end(); }
  template <class Q = K>
  requires btree::KeyProbe<Q, K> Iter range(Bound<Q> lo, Bound<Q> hi,
                                            const Location& loc = Location::caller())
  const { return Iter(map_.range(lo, hi, loc)); }
  template <class Q = K>
  requires btree::KeyProbe<Q, K> Iter range(const Q& lo, const Q& hi,
                                            const Location& loc = Location::caller())
  const { return Iter(map_.range(lo, hi, loc)); }

  // Moves the keys not less than `key` into a new set.
  template <class Q = K>
  requires btree::KeyProbe<Q, K> BTreeSet split_off(const Q& key) {
    BTreeSet out;
    out.map_ = map_.split_off(key);
    return out;
  }
  // Moves every key of `other` into this set, leaving it empty.
  void append(BTreeSet& other) { map_.append(other.map_); }

  friend bool operator==(const BTreeSet& a, const BTreeSet& b) { return a.map_ == b.map_; }

 private:
  template <class R>
  static const K* key_of(const R& r) {
    return r.is_some() ? &r->key : nullptr;
  }
  template <class P>
  static Option<K> first_of(P&& p) {
    if (p.is_none()) return None;
    return Option<K>(::std::move(p->key));
  }
  Map map_;
};

}  // namespace vela::alloc::collections::btree_set

namespace vela::core::fmt {
// {k, ...}
template <class K>
requires Implements<Debug, K>
struct Debug<::vela::alloc::collections::btree_set::BTreeSet<K>> {
  static Result fmt(const ::vela::alloc::collections::btree_set::BTreeSet<K>& s, Formatter& f) {
    builders::DebugSet d = f.debug_set();
    for (const K& k : s) d.entry(k);
    return d.finish();
  }
};
}  // namespace vela::core::fmt

namespace vela {
using alloc::collections::btree_set::BTreeSet;
}
