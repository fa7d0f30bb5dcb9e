// Iteration over a B-tree: a pair of leaf edges (see node.h) that move towards each other.
//
// `next` yields the entry after the front edge and `next_back` the one before the back edge;
// both stop when the edges meet. For range-for, `begin()`/`end()` walk front to back and
// `rev()` gives the same range back to front. An iterator is a view: changing the map while it
// is in use leaves it dangling, as with any pointer into the map.
//
// Walking is bounded by the tree itself: should the two edges be out of order (a key order
// that is not a total order can make a range so), the walk ends at the end of the tree rather
// than leaving it.
#pragma once

#include <type_traits>

#include "vela/alloc/collections/btree/node.h"
#include "vela/core/option/option.h"
#include "vela/types.h"

namespace vela::alloc::collections::btree {

// An entry seen through an iterator: the key and the value (mutable for the mutating
// iterators). `for (auto [k, v] : map)` binds the two.
template <class K, class V, bool Mut>
struct EntryRef {
  const K& key;
  ::std::conditional_t<Mut, V&, const V&> value;
};

template <class K, class V, bool Mut>
class Iter {
  using N = Nodes<K, V>;
  using Edge = typename N::Edge;
  using Slot = typename N::Slot;

 public:
  using Ref = EntryRef<K, V, Mut>;

  Iter(Edge front, Edge back) : front_(front), back_(back) {}

  [[nodiscard]] Option<Ref> next() {
    if (front_ == back_) return None;
    // The edges are leaf edges: most steps stay in the leaf.
    if (front_.idx < front_.node->len) {
      Slot kv{front_.node, front_.idx++};
      return Option<Ref>(ref(kv));
    }
    Slot kv = N::next_kv(front_);
    if (kv.node == nullptr) {
      front_ = back_;
      return None;
    }
    front_ = N::edge_after(kv);
    return Option<Ref>(ref(kv));
  }
  [[nodiscard]] Option<Ref> next_back() {
    if (front_ == back_) return None;
    if (back_.idx > 0) {
      Slot kv{back_.node, --back_.idx};
      return Option<Ref>(ref(kv));
    }
    Slot kv = N::prev_kv(back_);
    if (kv.node == nullptr) {
      back_ = front_;
      return None;
    }
    back_ = N::edge_before(kv);
    return Option<Ref>(ref(kv));
  }

  // A range-for cursor: `forward` walks from `at` towards the back edge, otherwise backwards.
  template <bool Forward>
  class Cursor {
   public:
    Cursor(Edge at, Edge end) : at_(at), end_(end) {}
    Ref operator*() const { return ref(here()); }
    Cursor& operator++() {
      Slot kv = here();
      if (kv.node == nullptr)
        at_ = end_;
      else
        at_ = Forward ? N::edge_after(kv) : N::edge_before(kv);
      return *this;
    }
    friend bool operator==(const Cursor& a, const Cursor& b) { return a.at_ == b.at_; }

   private:
    Slot here() const { return Forward ? N::next_kv(at_) : N::prev_kv(at_); }
    Edge at_;
    Edge end_;
  };

  Cursor<true> begin() const { return Cursor<true>(front_, back_); }
  Cursor<true> end() const { return Cursor<true>(back_, back_); }

  // The same entries, last first.
  class Rev {
   public:
    explicit Rev(Iter it) : it_(it) {}
    [[nodiscard]] Option<Ref> next() { return it_.next_back(); }
    [[nodiscard]] Option<Ref> next_back() { return it_.next(); }
    Cursor<false> begin() const { return Cursor<false>(it_.back_, it_.front_); }
    Cursor<false> end() const { return Cursor<false>(it_.front_, it_.front_); }

   private:
    Iter it_;
  };
  Rev rev() const { return Rev(*this); }

 private:
  static Ref ref(Slot kv) { return Ref{kv.node->key(kv.idx), kv.node->val(kv.idx)}; }

  Edge front_;
  Edge back_;
};

}  // namespace vela::alloc::collections::btree
