// The nodes of the B-tree behind BTreeMap and BTreeSet, and the moves of entries between them.
//
// A node holds up to CAP keys and their values in two arrays of raw slots (keys apart from
// values, so a search reads only keys); an internal node also holds CAP + 1 child pointers.
// Each node knows its parent and its index among the parent's children, so iteration and
// rebalancing walk up without a stack. All leaves are at the same depth. A node other than the
// root holds at least one entry; removal keeps nodes at MIN entries or more where it touches
// them, and a split that happens at the very end or start of a node leaves the old node full,
// so that keys inserted in order fill nodes rather than leaving them half empty.
//
// CAP is chosen from the entry size so that a node's keys and values take about 512 bytes,
// between 5 and 31 entries. An empty value type (a set) takes no room at all.
#pragma once

#include <compare>
#include <new>
#include <type_traits>

#include "vela/alloc/alloc/handle_alloc_error.h"
#include "vela/core/alloc/layout.h"
#include "vela/core/mem/move.h"
#include "vela/types.h"

namespace vela::alloc::collections::btree {

// Compares keys (or a key and a probe of another type): the three-way operator when the types
// have one giving a strong or weak ordering, otherwise `<` both ways. Negative, zero, positive.
template <class A, class B>
inline int compare_keys(const A& a, const B& b) {
  if constexpr (requires {
                  requires ::std::is_convertible_v<decltype(a <=> b), ::std::weak_ordering>;
                }) {
    ::std::weak_ordering c = a <=> b;
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  } else {
    return a < b ? -1 : (b < a ? 1 : 0);
  }
}

// Keys that compare as machine words: a node is searched by one pass of `<` with no early exit.
template <class K, class Q>
inline constexpr bool kWordKeys = ::std::is_same_v<K, Q> &&
                                  (::std::is_arithmetic_v<K> || ::std::is_pointer_v<K> ||
                                   ::std::is_enum_v<K>);

template <class K, class V>
struct Sizes {
  static constexpr bool kNoValues = ::std::is_empty_v<V> && ::std::is_trivially_destructible_v<V>;
  static constexpr usize kEntry = sizeof(K) + (kNoValues ? 0 : sizeof(V));
  static constexpr usize kRaw = 512 / kEntry;
  static constexpr usize CAP = kRaw < 5 ? 5 : (kRaw > 31 ? 31 : kRaw);
  static constexpr usize MIN = CAP / 2;
};

template <class K, class V>
struct Internal;

// Raw storage for the values of a node, or nothing for an empty value type.
template <class V, usize CAP, bool None>
struct ValueSlots {
  alignas(V) unsigned char raw[CAP * sizeof(V)];
  V* get() { return reinterpret_cast<V*>(raw); }
  const V* get() const { return reinterpret_cast<const V*>(raw); }
};
template <class V, usize CAP>
struct ValueSlots<V, CAP, true> {
  // Every value of an empty type is alike; all slots share this one object.
  static V* get() {
    static V shared{};
    return &shared;
  }
};

template <class K, class V>
struct Leaf {
  static constexpr usize CAP = Sizes<K, V>::CAP;
  static constexpr bool kNoValues = Sizes<K, V>::kNoValues;

  Internal<K, V>* parent = nullptr;
  u16 parent_idx = 0;
  u16 len = 0;
  bool internal = false;
  alignas(K) unsigned char key_slots[CAP * sizeof(K)];
  [[no_unique_address]] ValueSlots<V, CAP, kNoValues> value_slots;

  K* keys() { return reinterpret_cast<K*>(key_slots); }
  const K* keys() const { return reinterpret_cast<const K*>(key_slots); }
  V* vals() { return value_slots.get(); }
  const V* vals() const { return value_slots.get(); }
  K& key(usize i) { return keys()[i]; }
  V& val(usize i) {
    if constexpr (kNoValues)
      return *vals();
    else
      return vals()[i];
  }
  Internal<K, V>* as_internal() { return static_cast<Internal<K, V>*>(this); }
};

template <class K, class V>
struct Internal : Leaf<K, V> {
  Leaf<K, V>* edges[Leaf<K, V>::CAP + 1];
};

// Moving entries between raw slots: construct at the destination, end the source's life.
template <class T>
inline void relocate(T* dst, T* src) {
  ::new (static_cast<void*>(dst)) T(::std::move(*src));
  src->~T();
}
// As memmove: the ranges may overlap.
template <class T>
inline void relocate_n(T* dst, T* src, usize n) {
  if (n == 0 || dst == src) return;
  if constexpr (::std::is_trivially_copyable_v<T>) {
    __builtin_memmove(static_cast<void*>(dst), static_cast<const void*>(src), n * sizeof(T));
  } else if (dst < src) {
    for (usize i = 0; i < n; ++i) relocate(dst + i, src + i);
  } else {
    for (usize i = n; i-- > 0;) relocate(dst + i, src + i);
  }
}

// Structural operations on nodes of one map type. None compares keys and none can fail,
// except the allocation of a node, which ends the program through the allocation-error path.
template <class K, class V>
struct Nodes {
  using LeafNode = Leaf<K, V>;
  using InternalNode = Internal<K, V>;
  static constexpr usize CAP = LeafNode::CAP;
  static constexpr usize MIN = Sizes<K, V>::MIN;
  static constexpr bool kNoValues = LeafNode::kNoValues;

  static_assert(::std::is_nothrow_move_constructible_v<K> &&
                    (kNoValues || ::std::is_nothrow_move_constructible_v<V>),
                "map entries move between nodes: their move must be noexcept");

  static LeafNode* new_leaf() {
    void* p = alloc::alloc_or_fail(core::alloc::Layout::of<LeafNode>());
    return ::new (p) LeafNode();
  }
  static InternalNode* new_internal() {
    void* p = alloc::alloc_or_fail(core::alloc::Layout::of<InternalNode>());
    InternalNode* n = ::new (p) InternalNode();
    n->internal = true;
    return n;
  }
  // Frees a node whose entries have been moved out or destroyed.
  static void free_node(LeafNode* n) {
    if (n->internal)
      alloc::dealloc(n, core::alloc::Layout::of<InternalNode>());
    else
      alloc::dealloc(n, core::alloc::Layout::of<LeafNode>());
  }

  static void move_entries(LeafNode* dst, usize d, LeafNode* src, usize s, usize n) {
    relocate_n(dst->keys() + d, src->keys() + s, n);
    if constexpr (!kNoValues) relocate_n(dst->vals() + d, src->vals() + s, n);
  }
  static void move_entry(LeafNode* dst, usize d, LeafNode* src, usize s) {
    relocate(dst->keys() + d, src->keys() + s);
    if constexpr (!kNoValues) relocate(dst->vals() + d, src->vals() + s);
  }
  static void construct_entry(LeafNode* n, usize i, K&& k, V&& v) {
    ::new (static_cast<void*>(n->keys() + i)) K(::std::move(k));
    if constexpr (!kNoValues) ::new (static_cast<void*>(n->vals() + i)) V(::std::move(v));
  }
  // Moves edges and points them at their new place.
  static void move_edges(InternalNode* dst, usize d, InternalNode* src, usize s, usize n) {
    __builtin_memmove(dst->edges + d, src->edges + s, n * sizeof(LeafNode*));
    fix_children(dst, d, d + n);
  }
  static void fix_children(InternalNode* n, usize from, usize to) {
    for (usize i = from; i < to; ++i) {
      n->edges[i]->parent = n;
      n->edges[i]->parent_idx = static_cast<u16>(i);
    }
  }

  // An entry on its way between nodes: raw slots for a key and a value.
  struct Carry {
    alignas(K) unsigned char key_raw[sizeof(K)];
    alignas(V) unsigned char val_raw[kNoValues ? 1 : sizeof(V)];
    K* key() { return reinterpret_cast<K*>(key_raw); }
    V* val() { return reinterpret_cast<V*>(val_raw); }
  };

  // Inserts the carried entry at index i of a node with room, with `edge` to its right when the
  // node is internal.
  static void place(LeafNode* n, usize i, Carry& c, LeafNode* edge) {
    move_entries(n, i + 1, n, i, n->len - i);
    relocate(n->keys() + i, c.key());
    if constexpr (!kNoValues) relocate(n->vals() + i, c.val());
    if (n->internal) {
      InternalNode* in = n->as_internal();
      __builtin_memmove(in->edges + i + 2, in->edges + i + 1, (n->len - i) * sizeof(LeafNode*));
      in->edges[i + 1] = edge;
      ++n->len;
      fix_children(in, i + 1, n->len + 1u);
    } else {
      ++n->len;
    }
  }

  // Where an entry ended up.
  struct Slot {
    LeafNode* node;
    usize idx;
  };

  // Inserts an entry at leaf edge `i` of `leaf`, splitting full nodes upward. `spare` holds the
  // nodes that nodes_for_insert allocated, in the order the splits use them. Returns where the
  // entry is; `root` and `height` change when the root splits.
  static Slot insert(LeafNode*& root, usize& height, LeafNode* leaf, usize i, K&& k, V&& v,
                     LeafNode** spare) {
    Carry carries[2];
    Carry* c = &carries[0];
    Carry* up = &carries[1];
    ::new (static_cast<void*>(c->key())) K(::std::move(k));
    if constexpr (!kNoValues) ::new (static_cast<void*>(c->val())) V(::std::move(v));
    LeafNode* node = leaf;
    LeafNode* edge = nullptr;
    Slot result{nullptr, 0};
    for (bool first = true;; first = false) {
      if (node->len < CAP) {
        place(node, i, *c, edge);
        if (first) result = {node, i};
        return result;
      }
      // Split around key s: [0, s) stay, s goes up, (s, CAP) go to a new right sibling. At
      // either end of the node the old node stays full.
      const usize s = i == CAP ? CAP - 1 : (i == 0 ? 0 : CAP / 2);
      LeafNode* right = *spare++;
      const usize right_len = CAP - s - 1;
      move_entries(right, 0, node, s + 1, right_len);
      if (node->internal)
        move_edges(right->as_internal(), 0, node->as_internal(), s + 1, right_len + 1);
      right->len = static_cast<u16>(right_len);
      relocate(up->key(), node->keys() + s);
      if constexpr (!kNoValues) relocate(up->val(), node->vals() + s);
      node->len = static_cast<u16>(s);
      LeafNode* target = i <= s ? node : right;
      const usize ti = i <= s ? i : i - s - 1;
      place(target, ti, *c, edge);
      if (first) result = {target, ti};
      Carry* t = c;
      c = up;
      up = t;
      edge = right;
      if (node->parent == nullptr) {
        InternalNode* top = (*spare)->as_internal();
        top->edges[0] = node;
        fix_children(top, 0, 1);
        place(top, 0, *c, edge);
        root = top;
        ++height;
        return result;
      }
      i = node->parent_idx;
      node = node->parent;
    }
  }

  // Moves entry (node, i) into `out` and rebalances. An internal entry is replaced by its
  // predecessor, the last entry of the rightmost leaf of its left subtree, so only a leaf ever
  // shrinks. `root` and `height` change when the root empties.
  static void remove(LeafNode*& root, usize& height, LeafNode* node, usize i, Carry& out) {
    relocate(out.key(), node->keys() + i);
    if constexpr (!kNoValues) relocate(out.val(), node->vals() + i);
    LeafNode* leaf = node;
    if (node->internal) {
      leaf = node->as_internal()->edges[i];
      while (leaf->internal) leaf = leaf->as_internal()->edges[leaf->len];
      move_entry(node, i, leaf, leaf->len - 1u);
      --leaf->len;
    } else {
      move_entries(node, i, node, i + 1, node->len - i - 1);
      --node->len;
    }
    fix_underflow(root, height, leaf);
  }

  // Restores a node that lost an entry: an empty root gives way to its only child (or the tree
  // becomes empty); a node below MIN merges with a sibling when both fit one node (the parent
  // then lost an entry and is looked at in turn) or takes entries from it until they share them
  // evenly.
  static void fix_underflow(LeafNode*& root, usize& height, LeafNode* n) {
    for (;;) {
      if (n == root) {
        trim(root, height);
        return;
      }
      if (n->len >= MIN) return;
      InternalNode* p = n->parent;
      const usize pi = n->parent_idx;
      if (pi > 0) {
        LeafNode* left = p->edges[pi - 1];
        if (left->len + n->len + 1u <= CAP) {
          merge(p, pi - 1);
          n = p;
          continue;
        }
        steal_left(p, pi - 1, (left->len - n->len) / 2u);
      } else {
        LeafNode* right = p->edges[1];
        if (n->len + right->len + 1u <= CAP) {
          merge(p, 0);
          n = p;
          continue;
        }
        steal_right(p, 0, (right->len - n->len) / 2u);
      }
      return;
    }
  }

  // Drops empty roots: an internal one gives way to its only child.
  static void trim(LeafNode*& root, usize& height) {
    while (root != nullptr && root->len == 0) {
      LeafNode* old = root;
      if (old->internal) {
        root = old->as_internal()->edges[0];
        root->parent = nullptr;
        root->parent_idx = 0;
        --height;
      } else {
        root = nullptr;
        height = 0;
      }
      free_node(old);
    }
  }

  // Merges children i and i + 1 of p and the separator between them into child i.
  static void merge(InternalNode* p, usize i) {
    LeafNode* left = p->edges[i];
    LeafNode* right = p->edges[i + 1];
    const usize ll = left->len;
    const usize rl = right->len;
    move_entry(left, ll, p, i);
    move_entries(left, ll + 1, right, 0, rl);
    if (left->internal) move_edges(left->as_internal(), ll + 1, right->as_internal(), 0, rl + 1);
    left->len = static_cast<u16>(ll + 1 + rl);
    move_entries(p, i, p, i + 1, p->len - i - 1u);
    __builtin_memmove(p->edges + i + 1, p->edges + i + 2, (p->len - i - 1u) * sizeof(LeafNode*));
    --p->len;
    fix_children(p, i + 1, p->len + 1u);
    free_node(right);
  }

  // Moves `count` entries from the end of child i through the separator to the front of
  // child i + 1.
  static void steal_left(InternalNode* p, usize i, usize count) {
    LeafNode* left = p->edges[i];
    LeafNode* n = p->edges[i + 1];
    const usize ll = left->len;
    const usize nl = n->len;
    move_entries(n, count, n, 0, nl);
    move_entry(n, count - 1, p, i);
    move_entries(n, 0, left, ll - count + 1, count - 1);
    move_entry(p, i, left, ll - count);
    if (n->internal) {
      InternalNode* ni = n->as_internal();
      __builtin_memmove(ni->edges + count, ni->edges, (nl + 1) * sizeof(LeafNode*));
      __builtin_memcpy(ni->edges, left->as_internal()->edges + (ll - count + 1),
                       count * sizeof(LeafNode*));
      fix_children(ni, 0, nl + count + 1);
    }
    left->len = static_cast<u16>(ll - count);
    n->len = static_cast<u16>(nl + count);
  }

  // Moves `count` entries from the front of child i + 1 through the separator to the end of
  // child i.
  static void steal_right(InternalNode* p, usize i, usize count) {
    LeafNode* n = p->edges[i];
    LeafNode* right = p->edges[i + 1];
    const usize nl = n->len;
    const usize rl = right->len;
    move_entry(n, nl, p, i);
    move_entries(n, nl + 1, right, 0, count - 1);
    move_entry(p, i, right, count - 1);
    move_entries(right, 0, right, count, rl - count);
    if (n->internal) {
      InternalNode* ni = n->as_internal();
      InternalNode* ri = right->as_internal();
      __builtin_memcpy(ni->edges + nl + 1, ri->edges, count * sizeof(LeafNode*));
      fix_children(ni, nl + 1, nl + 1 + count);
      __builtin_memmove(ri->edges, ri->edges + count, (rl - count + 1) * sizeof(LeafNode*));
      fix_children(ri, 0, rl - count + 1);
    }
    n->len = static_cast<u16>(nl + count);
    right->len = static_cast<u16>(rl - count);
  }

  // After a tree was cut along a path, or built by appending at its right end, the nodes on
  // its right border may be empty or nearly so. Top-down, each border child below MIN merges
  // with or takes from its left sibling; a border node that was fixed holds at least two
  // entries, so the merge below it leaves it one.
  static void fix_right_border(LeafNode*& root, usize& height) {
    trim(root, height);
    LeafNode* p = root;
    while (p != nullptr && p->internal) {
      InternalNode* pn = p->as_internal();
      LeafNode* c = pn->edges[pn->len];
      if (c->len < MIN) {
        LeafNode* sib = pn->edges[pn->len - 1u];
        if (sib->len + c->len + 1u <= CAP) {
          merge(pn, pn->len - 1u);
          c = sib;
          if (pn->len == 0) trim(root, height);  // only the root can empty here
        } else {
          steal_left(pn, pn->len - 1u, (sib->len - c->len) / 2u);
        }
      }
      p = c;
    }
  }

  // The mirror image of fix_right_border, for the left border.
  static void fix_left_border(LeafNode*& root, usize& height) {
    trim(root, height);
    LeafNode* p = root;
    while (p != nullptr && p->internal) {
      InternalNode* pn = p->as_internal();
      LeafNode* c = pn->edges[0];
      if (c->len < MIN) {
        LeafNode* sib = pn->edges[1];
        if (c->len + sib->len + 1u <= CAP) {
          merge(pn, 0);
          if (pn->len == 0) trim(root, height);
        } else {
          steal_right(pn, 0, (sib->len - c->len) / 2u);
        }
      }
      p = c;
    }
  }

  // Destroys every entry below n and frees the nodes.
  static void destroy(LeafNode* n) {
    for (usize i = 0; i < n->len; ++i) {
      n->key(i).~K();
      if constexpr (!kNoValues) n->val(i).~V();
    }
    if (n->internal)
      for (usize i = 0; i <= n->len; ++i) destroy(n->as_internal()->edges[i]);
    free_node(n);
  }

  // Navigation. A leaf edge is a position between two neighbouring entries (or before the first
  // or after the last); every such position is exactly one leaf edge, so two iterator ends meet
  // when their edges are equal.
  struct Edge {
    LeafNode* node;
    usize idx;
    friend bool operator==(const Edge&, const Edge&) = default;
  };
  static LeafNode* first_leaf(LeafNode* n) {
    while (n->internal) n = n->as_internal()->edges[0];
    return n;
  }
  static LeafNode* last_leaf(LeafNode* n) {
    while (n->internal) n = n->as_internal()->edges[n->len];
    return n;
  }
  static Edge first_edge(LeafNode* root) {
    return root == nullptr ? Edge{nullptr, 0} : Edge{first_leaf(root), 0};
  }
  static Edge last_edge(LeafNode* root) {
    if (root == nullptr) return Edge{nullptr, 0};
    LeafNode* l = last_leaf(root);
    return Edge{l, l->len};
  }
  // The entry after an edge; a null node past the last entry.
  static Slot next_kv(Edge e) {
    LeafNode* n = e.node;
    usize i = e.idx;
    while (n != nullptr && i >= n->len) {
      i = n->parent_idx;
      n = n->parent;
    }
    return {n, i};
  }
  // The entry before an edge; a null node before the first entry.
  static Slot prev_kv(Edge e) {
    LeafNode* n = e.node;
    usize i = e.idx;
    while (n != nullptr && i == 0) {
      i = n->parent_idx;
      n = n->parent;
    }
    return {n, n == nullptr ? 0 : i - 1};
  }
  static Edge edge_after(Slot kv) {
    if (!kv.node->internal) return {kv.node, kv.idx + 1};
    return {first_leaf(kv.node->as_internal()->edges[kv.idx + 1]), 0};
  }
  static Edge edge_before(Slot kv) {
    if (!kv.node->internal) return {kv.node, kv.idx};
    LeafNode* l = last_leaf(kv.node->as_internal()->edges[kv.idx]);
    return {l, l->len};
  }

  // How many nodes an insertion at `leaf` may create, and their kinds: the leaf splits into a
  // leaf, each full ancestor into an internal node, and a full root adds a new internal root.
  // Allocated before the tree changes, so that a failing allocation leaves it intact.
  static usize nodes_for_insert(LeafNode* leaf, LeafNode** out) {
    usize n = 0;
    LeafNode* node = leaf;
    while (node != nullptr && node->len == CAP) {
      out[n++] = node->internal ? static_cast<LeafNode*>(new_internal()) : new_leaf();
      node = node->parent;
    }
    if (node == nullptr && n > 0) out[n++] = new_internal();
    return n;
  }
};

}  // namespace vela::alloc::collections::btree
