// RefCell<T>: a value with a run-time check that at most one mutable borrow is live.
//
// borrow_mut hands out a guard giving exclusive access until it is dropped; a second mutable
// borrow while one is live panics with "already borrowed" (try_borrow_mut gives nothing
// instead). Not for sharing between threads: a lock around the cell provides that.
#pragma once

#include <type_traits>

#include "vela/core/mem/move.h"
#include "vela/core/option/option.h"
#include "vela/core/panic/location.h"

namespace vela::core::cell {

namespace detail {
// "already borrowed"
[[noreturn]] void already_borrowed(const panic::location::Location& loc);
}  // namespace detail

template <class T>
class RefCell;

template <class T>
class [[nodiscard]] RefMut {
 public:
  RefMut(RefMut&& o) noexcept : cell_(o.cell_) { o.cell_ = nullptr; }
  RefMut& operator=(RefMut&&) = delete;
  ~RefMut() {
    if (cell_ != nullptr) cell_->borrowed_ = false;
  }
  T& operator*() const { return cell_->value_; }
  T* operator->() const { return &cell_->value_; }

 private:
  friend class RefCell<T>;
  explicit RefMut(const RefCell<T>* cell) : cell_(cell) {}
  const RefCell<T>* cell_;
};

template <class T>
class RefCell {
 public:
  constexpr RefCell() requires ::std::is_default_constructible_v<T> : value_() {}
  constexpr explicit RefCell(T value) : value_(::std::move(value)) {}
  // Moving takes the value; the source must not be borrowed.
  RefCell(RefCell&& o) : value_(::std::move(o.value_)) {}
  RefCell(const RefCell&) = delete;
  RefCell& operator=(const RefCell&) = delete;

  RefMut<T> borrow_mut(
      const panic::location::Location& loc = panic::location::Location::caller()) const {
    if (borrowed_) detail::already_borrowed(loc);
    borrowed_ = true;
    return RefMut<T>(this);
  }
  Option<RefMut<T>> try_borrow_mut() const {
    if (borrowed_) return None;
    borrowed_ = true;
    return Option<RefMut<T>>(RefMut<T>(this));
  }
  bool is_borrowed() const { return borrowed_; }
  T& get_mut() { return value_; }

 private:
  friend class RefMut<T>;
  mutable T value_;
  mutable bool borrowed_ = false;
};

}  // namespace vela::core::cell
