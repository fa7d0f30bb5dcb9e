// HashTable: what HashMap and HashSet share, a RawTable of elements and the builder that hashes
// their keys, with the operations that look only at an element's key (`KeyOf::key(element)`).
#pragma once

#include <type_traits>

#include "vela/alloc/collections/hash/raw_table.h"
#include "vela/alloc/collections/try_reserve_error.h"
#include "vela/core/hash/hash.h"
#include "vela/core/mem/move.h"
#include "vela/core/result/result.h"
#include "vela/types.h"

namespace vela::alloc::collections::hash::hash_table {

// Whether a table with keys K can look up by Q: Q is a view K borrows as, or converts to K.
template <class K, class Q>
concept Lookup = core::hash::BorrowsAs<K, Q> || ::std::is_convertible_v<const Q&, K>;

// A copy made by `clone()` where the type has one (the library's owning types), by the copy
// constructor otherwise.
template <class T>
T clone_of(const T& v) {
  if constexpr (requires { v.clone(); }) {
    return v.clone();
  } else {
    return T(v);
  }
}
template <class T>
concept Cloneable = requires(const T& v) {
  v.clone();
}
|| ::std::is_copy_constructible_v<T>;

// `Self` is the map or set built on it (constructed from a table and a builder).
template <class Self, class K, class T, class S, class KeyOf>
class HashTable {
  static_assert(core::hash::Hashable<K>,
                "the key type of a hash table needs a Hash implementation");

 public:
  // Room for `capacity` elements (none: nothing allocated), with the builder given or S().
  static Self with_capacity(usize capacity) requires ::std::is_default_constructible_v<S> {
    return Self(Table::with_capacity(capacity), S());
  }
  static Self with_hasher(S hash_builder) { return Self(Table(), ::std::move(hash_builder)); }
  static Self with_capacity_and_hasher(usize capacity, S hash_builder) {
    return Self(Table::with_capacity(capacity), ::std::move(hash_builder));
  }

  usize len() const { return table_.len(); }
  bool is_empty() const { return table_.len() == 0; }
  // How many elements it holds before it must grow.
  usize capacity() const { return table_.capacity(); }
  const S& hasher() const { return hash_builder_; }

  // Room for `additional` more elements without growing again.
  void reserve(usize additional) { table_.reserve(additional, hasher_fn()); }
  [[nodiscard]] core::result::Result<Unit, TryReserveError> try_reserve(usize additional) {
    return table_.try_reserve(additional, hasher_fn());
  }
  void shrink_to_fit() { table_.shrink_to(0, hasher_fn()); }
  void shrink_to(usize min_capacity) { table_.shrink_to(min_capacity, hasher_fn()); }
  void clear() { table_.clear(); }

 protected:
  using Table = raw_table::RawTable<T>;

  HashTable() requires ::std::is_default_constructible_v<S> : hash_builder_() {}
  HashTable(Table&& table, S&& hash_builder)
      : table_(::std::move(table)), hash_builder_(::std::move(hash_builder)) {}

  template <class Q>
  [[gnu::always_inline]] u64 make_hash(const Q& key) const {
    return core::hash::hash_one(hash_builder_, key);
  }
  auto hasher_fn() const {
    return [this](const T& e) { return make_hash(KeyOf::key(e)); };
  }
  auto equal_to(const K& key) const {
    return [&key](const T& e) { return KeyOf::key(e) == key; };
  }
  // The element whose key equals `key`, or null.
  template <class Q>
  [[gnu::always_inline]] T* find(const Q& key) const {
    if constexpr (core::hash::BorrowsAs<K, Q>) {
      return table_.find(make_hash(key), [&key](const T& e) {
        return core::hash::Borrow<K, Q>::borrow(KeyOf::key(e)) == key;
      });
    } else {
      const K& converted = key;
      return find<K>(converted);
    }
  }

  // Iteration, each element handed out as `Project::make(element)` gives it. The table must not
  // change while a cursor is in use.
  template <class Ref, class Project>
  class Cursor {
   public:
    explicit Cursor(typename raw_table::RawTable<T>::Iter it) : it_(it) {}
    Ref operator*() const { return Project::make(*it_); }
    Cursor& operator++() {
      ++it_;
      return *this;
    }
    bool operator!=(const Cursor& o) const { return it_ != o.it_; }
    bool operator==(const Cursor& o) const { return it_ == o.it_; }
    // Elements not visited yet, the current one included.
    usize remaining() const { return it_.remaining(); }

   private:
    typename raw_table::RawTable<T>::Iter it_;
  };
  // A range over the elements through one projection.
  template <class C>
  struct Range {
    C first;
    C last;
    C begin() const { return first; }
    C end() const { return last; }
  };

 protected:
  // Takes every element out: `next()` moves the next one out; those not taken are dropped when
  // the drain ends, and the table is then empty with its capacity kept.
  template <class Out, class Make>
  class Drain {
   public:
    Drain(Drain&& o) : table_(o.table_), it_(o.it_) { o.table_ = nullptr; }
    Drain(const Drain&) = delete;
    Drain& operator=(const Drain&) = delete;
    ~Drain() {
      if (table_ == nullptr) return;
      while (it_ != table_->end()) next();
      table_->clear();
    }
    Option<Out> next() {
      if (it_ == table_->end()) return None;
      T* at = &*it_;
      ++it_;
      return Option<Out>(Make::make(table_->remove(at)));
    }

   private:
    friend class HashTable;
    explicit Drain(Table* table) : table_(table), it_(table->begin()) {}
    Table* table_;
    typename Table::Iter it_;
  };
  template <class Out, class Make>
  Drain<Out, Make> make_drain() {
    return Drain<Out, Make>(&table_);
  }

  Table table_;
  S hash_builder_;
};

}  // namespace vela::alloc::collections::hash::hash_table
