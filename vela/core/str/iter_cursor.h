// Range-for over the library's iterators, whose `next()` returns an Option of the item.
#pragma once

#include "vela/core/mem/move.h"

namespace vela::core::str::iter {

template <class It>
class Cursor {
 public:
  using Next = decltype(::std::declval<It&>().next());

  Cursor() = default;
  explicit Cursor(It* it) : it_(it), current_(it->next()) {}

  const auto& operator*() const { return *current_; }
  Cursor& operator++() {
    current_ = it_->next();
    return *this;
  }
  // Only the end cursor is compared against: equal once the iterator is exhausted.
  friend bool operator==(const Cursor& a, const Cursor& b) {
    return a.current_.is_none() && b.current_.is_none();
  }

 private:
  It* it_ = nullptr;
  Next current_;
};

// Gives an iterator class begin() and end(); the class derives from RangeFor<itself>.
template <class It>
struct RangeFor {
  Cursor<It> begin() { return Cursor<It>(static_cast<It*>(this)); }
  Cursor<It> end() { return Cursor<It>(); }
};

}  // namespace vela::core::str::iter
