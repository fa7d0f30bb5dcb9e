// BTreeMap<K, V>: an ordered map, a B-tree of nodes from the allocation entry points.
//
// Keys are ordered by the key type's three-way operator when it gives a strong or weak
// ordering, and by `<` otherwise (node.h, compare_keys); lookups may use a probe of another
// type that compares with the key type (a Str against String keys). Lookups and iteration
// never allocate and take no lock, so a lookup may run where allocation is not allowed (a
// signal handler reading a map that another thread changes only under a spin lock it holds).
// An empty map owns no memory.
//
// Pointers and references into the map (get, iterators, entries) stay valid until the map is
// next changed. A key order that panics leaves the map as it was before the call, except in
// append's bulk merge, which drops the entries it had not placed yet. A key order that is not a
// total order gives wrong answers but never unsafe memory accesses.
#pragma once

#include "vela/alloc/collections/btree/iter.h"
#include "vela/alloc/collections/btree/node.h"
#include "vela/core/fmt/builders.h"
#include "vela/core/fmt/formatter.h"
#include "vela/core/mem/move.h"
#include "vela/core/ops/bound.h"
#include "vela/core/option/option.h"
#include "vela/core/panic/location.h"
#include "vela/types.h"

namespace vela::alloc::collections::btree {

// "range start is greater than range end in an ordered map" and "range start and end are
// equal and excluded in an ordered map".
[[noreturn]] void range_start_after_end(const core::panic::location::Location& loc);
[[noreturn]] void range_empty_excluded(const core::panic::location::Location& loc);

// An entry taken out of a map: its key and its value.
template <class K, class V>
struct KeyValue {
  K key;
  V value;
};

template <class Q, class K>
concept KeyProbe = requires(const Q& q, const K& k) {
  compare_keys(q, k);
};

}  // namespace vela::alloc::collections::btree

namespace vela::alloc::collections::btree_set {
template <class K>
class BTreeSet;
}

namespace vela::alloc::collections::btree_map {

using btree::KeyValue;

template <class K, class V>
class BTreeMap {
  using N = btree::Nodes<K, V>;
  using LeafNode = typename N::LeafNode;
  using Edge = typename N::Edge;
  using Slot = typename N::Slot;
  using Carry = typename N::Carry;
  using Location = core::panic::location::Location;
  static constexpr usize MAX_HEIGHT = 64;

  // An entry (found) or the leaf edge where one would go.
  struct Found {
    LeafNode* node;
    usize idx;
    bool found;
  };
  struct NodeIdx {
    usize idx;
    bool found;
  };

 public:
  using Iter = btree::Iter<K, V, false>;
  using IterMut = btree::Iter<K, V, true>;
  using Ref = btree::EntryRef<K, V, false>;
  using RefMut = btree::EntryRef<K, V, true>;

  BTreeMap() = default;
  BTreeMap(BTreeMap&& o) noexcept : root_(o.root_), height_(o.height_), len_(o.len_) { o.forget(); }
  BTreeMap& operator=(BTreeMap&& o) noexcept {
    if (this != &o) {
      clear();
      root_ = o.root_;
      height_ = o.height_;
      len_ = o.len_;
      o.forget();
    }
    return *this;
  }
  BTreeMap(const BTreeMap&) = delete;
  BTreeMap& operator=(const BTreeMap&) = delete;
  ~BTreeMap() { clear(); }

  // An explicit copy, since copying allocates; built in one ordered pass.
  BTreeMap clone() const requires ::std::is_copy_constructible_v<K> &&
      ::std::is_copy_constructible_v<V> {
    BTreeMap out;
    for (auto [k, v] : *this) out.push_back(K(k), V(v));
    out.finish_pushing();
    return out;
  }

  usize len() const { return len_; }
  bool is_empty() const { return len_ == 0; }
  void clear() {
    if (root_ != nullptr) N::destroy(root_);
    forget();
  }

  // The value for a key, or null.
  template <class Q = K>
  requires btree::KeyProbe<Q, K>
  const V* get(const Q& key) const {
    Found f = search(key);
    return f.found ? &f.node->val(f.idx) : nullptr;
  }
  template <class Q = K>
  requires btree::KeyProbe<Q, K> V* get(const Q& key) {
    Found f = search(key);
    return f.found ? &f.node->val(f.idx) : nullptr;
  }
  template <class Q = K>
  requires btree::KeyProbe<Q, K> V* get_mut(const Q& key) { return get(key); }
  // The stored key and its value, or None.
  template <class Q = K>
  requires btree::KeyProbe<Q, K> Option<Ref> get_key_value(const Q& key)
  const {
    Found f = search(key);
    if (!f.found) return None;
    return Option<Ref>(Ref{f.node->key(f.idx), f.node->val(f.idx)});
  }
  template <class Q = K>
  requires btree::KeyProbe<Q, K>
  bool contains_key(const Q& key) const { return search(key).found; }

  // Inserts or replaces the value for `key`; returns the value it replaced. An existing key
  // stays as it was.
  Option<V> insert(K key, V value) {
    Found f = search(key);
    if (f.found) {
      V& slot = f.node->val(f.idx);
      Option<V> old(::std::move(slot));
      slot = ::std::move(value);
      return old;
    }
    insert_at(f, ::std::move(key), ::std::move(value));
    return None;
  }

  // Removes a key; returns its value, or None when absent.
  template <class Q = K>
  requires btree::KeyProbe<Q, K> Option<V> remove(const Q& key) {
    Found f = search(key);
    if (!f.found) return None;
    return Option<V>(take(f.node, f.idx).value);
  }
  template <class Q = K>
  requires btree::KeyProbe<Q, K> Option<KeyValue<K, V>> remove_entry(const Q& key) {
    Found f = search(key);
    if (!f.found) return None;
    return Option<KeyValue<K, V>>(take(f.node, f.idx));
  }

  // The smallest and largest entries.
  Option<Ref> first_key_value() const { return iter().next(); }
  Option<Ref> last_key_value() const { return iter().next_back(); }
  Option<KeyValue<K, V>> pop_first() {
    if (root_ == nullptr) return None;
    return Option<KeyValue<K, V>>(take(N::first_leaf(root_), 0));
  }
  Option<KeyValue<K, V>> pop_last() {
    if (root_ == nullptr) return None;
    LeafNode* leaf = N::last_leaf(root_);
    return Option<KeyValue<K, V>>(take(leaf, leaf->len - 1u));
  }

  // Every entry in key order; `rev()` for the reverse order.
  Iter iter() const { return Iter(N::first_edge(root_), N::last_edge(root_)); }
  IterMut iter_mut() { return IterMut(N::first_edge(root_), N::last_edge(root_)); }
  typename Iter::template Cursor<true> begin() const { return iter().begin(); }
  typename Iter::template Cursor<true> end() const { return iter().end(); }
  typename IterMut::template Cursor<true> begin() { return iter_mut().begin(); }
  typename IterMut::template Cursor<true> end() { return iter_mut().end(); }

  // The entries whose keys lie between two bounds. Panics when the start is greater than the
  // end, or when both are excluded and equal.
  template <class Q = K>
  requires btree::KeyProbe<Q, K> Iter range(Bound<Q> lo, Bound<Q> hi,
                                            const Location& loc = Location::caller())
  const {
    check_range(lo, hi, loc);
    return Iter(lower_edge(lo), upper_edge(hi));
  }
  template <class Q = K>
  requires btree::KeyProbe<Q, K> IterMut range_mut(Bound<Q> lo, Bound<Q> hi,
                                                   const Location& loc = Location::caller()) {
    check_range(lo, hi, loc);
    return IterMut(lower_edge(lo), upper_edge(hi));
  }
  // The half-open range [lo, hi).
  template <class Q = K>
  requires btree::KeyProbe<Q, K> Iter range(const Q& lo, const Q& hi,
                                            const Location& loc = Location::caller())
  const { return range(Bound<Q>::included(lo), Bound<Q>::excluded(hi), loc); }

  // One key's place in the map, present or not.
  class Entry {
   public:
    bool is_occupied() const { return found_.found; }
    const K& key() const { return found_.found ? found_.node->key(found_.idx) : *key_; }
    // The value; null when vacant.
    V* get() const { return found_.found ? &found_.node->val(found_.idx) : nullptr; }

    V& or_insert(V value) {
      if (!found_.found) place(::std::move(value));
      return *get();
    }
    // Calls f() only when vacant; a panic in it leaves the map unchanged.
    template <class F>
    V& or_insert_with(F&& f) {
      if (!found_.found) place(f());
      return *get();
    }
    template <class F>
    V& or_insert_with_key(F&& f) {
      if (!found_.found) place(f(static_cast<const K&>(*key_)));
      return *get();
    }
    V& or_default() {
      if (!found_.found) place(V());
      return *get();
    }
    // Runs f on the value when occupied.
    template <class F>
    Entry& and_modify(F&& f) & {
      if (found_.found) f(*get());
      return *this;
    }
    template <class F>
    Entry&& and_modify(F&& f) && {
      if (found_.found) f(*get());
      return ::std::move(*this);
    }
    // Sets the value either way; returns the value it replaced.
    Option<V> insert(V value) {
      if (!found_.found) {
        place(::std::move(value));
        return None;
      }
      Option<V> old(::std::move(*get()));
      *get() = ::std::move(value);
      return old;
    }
    // Removes the entry when occupied; the Entry is spent afterwards.
    Option<V> remove() {
      if (!found_.found) return None;
      found_.found = false;
      Option<V> out(map_->take(found_.node, found_.idx).value);
      key_ = None;
      return out;
    }

   private:
    friend class BTreeMap;
    Entry(BTreeMap* map, Found f, Option<K> key) : map_(map), found_(f), key_(::std::move(key)) {}
    void place(V&& value) {
      Slot s = map_->insert_at(found_, ::std::move(*key_), ::std::move(value));
      key_ = None;
      found_ = {s.node, s.idx, true};
    }
    BTreeMap* map_;
    Found found_;
    Option<K> key_;  // the key to insert, while vacant
  };
  Entry entry(K key) {
    Found f = search(key);
    if (f.found) return Entry(this, f, None);
    return Entry(this, f, Option<K>(::std::move(key)));
  }

  // Moves every entry with a key not less than `key` into a new map, which it returns. Costs
  // O(log n) to cut the tree plus counting the smaller side.
  template <class Q = K>
  requires btree::KeyProbe<Q, K> BTreeMap split_off(const Q& key) {
    BTreeMap right;
    if (root_ == nullptr) return right;
    // The cut makes one new node per level; allocated before anything moves.
    LeafNode* fresh[MAX_HEIGHT + 1];
    for (usize h = 0; h <= height_; ++h)
      fresh[h] = h == 0 ? N::new_leaf() : static_cast<LeafNode*>(N::new_internal());
    LeafNode* node = root_;
    LeafNode* right_parent = nullptr;
    for (usize h = height_;; --h) {
      const usize i = search_node(node, key).idx;  // first key not less than `key`
      LeafNode* r = fresh[h];
      const usize moved = node->len - i;
      N::move_entries(r, 0, node, i, moved);
      if (node->internal) N::move_edges(r->as_internal(), 1, node->as_internal(), i + 1, moved);
      r->len = static_cast<u16>(moved);
      node->len = static_cast<u16>(i);
      if (right_parent == nullptr) {
        right.root_ = r;
      } else {
        right_parent->as_internal()->edges[0] = r;
        r->parent = right_parent->as_internal();
        r->parent_idx = 0;
      }
      if (!node->internal) break;
      right_parent = r;
      node = node->as_internal()->edges[i];
    }
    right.height_ = height_;
    N::fix_right_border(root_, height_);
    N::fix_left_border(right.root_, right.height_);
    // Count whichever side ends first.
    const usize total = len_;
    Iter a = iter();
    Iter b = right.iter();
    for (usize n = 0;; ++n) {
      if (a.next().is_none()) {
        len_ = n;
        right.len_ = total - n;
        break;
      }
      if (b.next().is_none()) {
        right.len_ = n;
        len_ = total - n;
        break;
      }
    }
    return right;
  }

  // Moves every entry of `other` into this map, leaving it empty; for a key in both, other's
  // entry wins. A few entries are inserted one by one; otherwise both maps are merged into a
  // new tree in one ordered pass.
  void append(BTreeMap& other) {
    if (other.is_empty() || this == &other) return;
    if (is_empty()) {
      *this = ::std::move(other);
      return;
    }
    const usize total = len_ + other.len_;
    if (other.len_ * (btree_log2(total) + 1) < total) {
      while (!other.is_empty()) {
        LeafNode* leaf = N::first_leaf(other.root_);
        Found f = search(leaf->key(0));  // may panic: nothing has moved yet
        KeyValue<K, V> e = other.take(leaf, 0);
        if (f.found)
          f.node->val(f.idx) = ::std::move(e.value);
        else
          insert_at(f, ::std::move(e.key), ::std::move(e.value));
      }
      return;
    }
    IntoIter a(::std::move(*this));
    IntoIter b(::std::move(other));
    BTreeMap out;
    Option<KeyValue<K, V>> x = a.next();
    Option<KeyValue<K, V>> y = b.next();
    while (x.is_some() && y.is_some()) {
      const int c = btree::compare_keys(x->key, y->key);
      if (c < 0) {
        out.push_back(::std::move(x->key), ::std::move(x->value));
        x = a.next();
      } else {
        out.push_back(::std::move(y->key), ::std::move(y->value));
        if (c == 0) x = a.next();
        y = b.next();
      }
    }
    for (; x.is_some(); x = a.next()) out.push_back(::std::move(x->key), ::std::move(x->value));
    for (; y.is_some(); y = b.next()) out.push_back(::std::move(y->key), ::std::move(y->value));
    out.finish_pushing();
    *this = ::std::move(out);
  }

  // Consumes the map in key order, freeing nodes as it leaves them.
  class IntoIter {
   public:
    explicit IntoIter(BTreeMap&& m) : front_(N::first_edge(m.root_)), remaining_(m.len_) {
      m.forget();
    }
    IntoIter(const IntoIter&) = delete;
    ~IntoIter() {
      while (next().is_some()) {
      }
    }
    [[nodiscard]] Option<KeyValue<K, V>> next() {
      if (remaining_ == 0) {
        release(front_.node);
        front_.node = nullptr;
        return None;
      }
      LeafNode* n = front_.node;
      usize i = front_.idx;
      while (i >= n->len) {  // every entry of n is taken
        LeafNode* up = n->parent;
        i = n->parent_idx;
        N::free_node(n);
        n = up;
      }
      Carry c;
      btree::relocate(c.key(), n->keys() + i);
      if constexpr (!N::kNoValues) btree::relocate(c.val(), n->vals() + i);
      --remaining_;
      front_ = N::edge_after(Slot{n, i});
      return Option<KeyValue<K, V>>(unload(c));
    }

   private:
    static void release(LeafNode* n) {
      while (n != nullptr) {
        LeafNode* up = n->parent;
        N::free_node(n);
        n = up;
      }
    }
    Edge front_;
    usize remaining_;
  };

  friend bool operator==(const BTreeMap& a, const BTreeMap& b) {
    if (a.len_ != b.len_) return false;
    Iter x = a.iter();
    Iter y = b.iter();
    for (auto p = x.next(); p.is_some(); p = x.next()) {
      auto q = y.next();
      if (!(p->key == q->key) || !(p->value == q->value)) return false;
    }
    return true;
  }

 private:
  static usize btree_log2(usize n) { return 63u - static_cast<usize>(__builtin_clzll(n | 1)); }

  void forget() {
    root_ = nullptr;
    height_ = 0;
    len_ = 0;
  }

  // The first key of the node not less than `key`, and whether it is equal.
  template <class Q>
  static NodeIdx search_node(const LeafNode* n, const Q& key) {
    const K* keys = n->keys();
    const usize len = n->len;
    if constexpr (btree::kWordKeys<K, Q>) {
      // Counting every smaller key costs no mispredicted branch, unlike stopping early.
      usize i = 0;
      for (usize j = 0; j < len; ++j) i += keys[j] < key;
      return {i, i < len && !(key < keys[i])};
    } else {
      for (usize i = 0; i < len; ++i) {
        const int c = btree::compare_keys(key, keys[i]);
        if (c <= 0) return {i, c == 0};
      }
      return {len, false};
    }
  }

  // The entry with `key`, or the leaf edge where it would be inserted.
  template <class Q>
  Found search(const Q& key) const {
    LeafNode* n = root_;
    if (n == nullptr) return {nullptr, 0, false};
    for (;;) {
      NodeIdx r = search_node(n, key);
      if (r.found) return {n, r.idx, true};
      if (!n->internal) return {n, r.idx, false};
      n = n->as_internal()->edges[r.idx];
    }
  }

  Slot insert_at(Found f, K&& key, V&& value) {
    if (root_ == nullptr) {
      root_ = N::new_leaf();
      f = {root_, 0, false};
    }
    struct Spares {
      LeafNode* nodes[MAX_HEIGHT + 2];
      usize count = 0;
      bool used = false;
      ~Spares() {
        if (!used)
          for (usize i = 0; i < count; ++i) N::free_node(nodes[i]);
      }
    } spares;
    spares.count = N::nodes_for_insert(f.node, spares.nodes);
    Slot s = N::insert(root_, height_, f.node, f.idx, ::std::move(key), ::std::move(value),
                       spares.nodes);
    spares.used = true;
    ++len_;
    return s;
  }

  static KeyValue<K, V> unload(Carry& c) {
    K* k = c.key();
    if constexpr (N::kNoValues) {
      KeyValue<K, V> out{::std::move(*k), V{}};
      k->~K();
      return out;
    } else {
      V* v = c.val();
      KeyValue<K, V> out{::std::move(*k), ::std::move(*v)};
      k->~K();
      v->~V();
      return out;
    }
  }

  KeyValue<K, V> take(LeafNode* node, usize idx) {
    Carry c;
    N::remove(root_, height_, node, idx, c);
    --len_;
    return unload(c);
  }

  // Appends an entry greater than every key, during an ordered build: into the last leaf while
  // it has room, otherwise under the lowest ancestor on the right border that has room (a new
  // root if none), with a fresh chain of empty nodes down to a new last leaf.
  // finish_pushing repairs the right border afterwards.
  void push_back(K&& key, V&& value) {
    if (root_ == nullptr) root_ = N::new_leaf();
    LeafNode* leaf = N::last_leaf(root_);
    if (leaf->len < N::CAP) {
      N::construct_entry(leaf, leaf->len, ::std::move(key), ::std::move(value));
      ++leaf->len;
      ++len_;
      return;
    }
    LeafNode* open = leaf->parent;
    usize levels = 1;
    while (open != nullptr && open->len == N::CAP) {
      open = open->parent;
      ++levels;
    }
    if (open == nullptr) {
      auto* top = N::new_internal();
      top->edges[0] = root_;
      N::fix_children(top, 0, 1);
      root_ = top;
      ++height_;
      open = top;
    }
    LeafNode* sub = N::new_leaf();
    for (usize h = 1; h < levels; ++h) {
      auto* in = N::new_internal();
      in->edges[0] = sub;
      N::fix_children(in, 0, 1);
      sub = in;
    }
    const usize at = open->len;
    N::construct_entry(open, at, ::std::move(key), ::std::move(value));
    open->as_internal()->edges[at + 1] = sub;
    ++open->len;
    N::fix_children(open->as_internal(), at + 1, at + 2);
    ++len_;
  }
  void finish_pushing() { N::fix_right_border(root_, height_); }

  template <class Q>
  void check_range(const Bound<Q>& lo, const Bound<Q>& hi, const Location& loc) const {
    if (lo.is_unbounded() || hi.is_unbounded()) return;
    const int c = btree::compare_keys(*lo.value(), *hi.value());
    if (c > 0) btree::range_start_after_end(loc);
    if (c == 0 && lo.is_excluded() && hi.is_excluded()) btree::range_empty_excluded(loc);
  }

  // The leaf edge before the first entry inside `lo`.
  template <class Q>
  Edge lower_edge(const Bound<Q>& lo) const {
    if (lo.is_unbounded() || root_ == nullptr) return N::first_edge(root_);
    LeafNode* n = root_;
    for (;;) {
      NodeIdx r = search_node(n, *lo.value());
      if (r.found)
        return lo.is_included() ? N::edge_before(Slot{n, r.idx}) : N::edge_after(Slot{n, r.idx});
      if (!n->internal) return Edge{n, r.idx};
      n = n->as_internal()->edges[r.idx];
    }
  }
  // The leaf edge after the last entry inside `hi`.
  template <class Q>
  Edge upper_edge(const Bound<Q>& hi) const {
    if (hi.is_unbounded() || root_ == nullptr) return N::last_edge(root_);
    LeafNode* n = root_;
    for (;;) {
      NodeIdx r = search_node(n, *hi.value());
      if (r.found)
        return hi.is_included() ? N::edge_after(Slot{n, r.idx}) : N::edge_before(Slot{n, r.idx});
      if (!n->internal) return Edge{n, r.idx};
      n = n->as_internal()->edges[r.idx];
    }
  }

  LeafNode* root_ = nullptr;
  usize height_ = 0;  // 0: the root is a leaf
  usize len_ = 0;

  template <class, class>
  friend class BTreeMap;
  template <class>
  friend class ::vela::alloc::collections::btree_set::BTreeSet;
};

}  // namespace vela::alloc::collections::btree_map

namespace vela::core::fmt {
// {k: v, ...}
template <class K, class V>
requires Implements<Debug, K> && Implements<Debug, V>
struct Debug<::vela::alloc::collections::btree_map::BTreeMap<K, V>> {
  static Result fmt(const ::vela::alloc::collections::btree_map::BTreeMap<K, V>& m, Formatter& f) {
    builders::DebugMap d = f.debug_map();
    for (auto [k, v] : m) d.entry(k, v);
    return d.finish();
  }
};
}  // namespace vela::core::fmt

namespace vela {
using alloc::collections::btree_map::BTreeMap;
}
