// Bound<T>: one end of a range of keys, for range queries of ordered collections: included,
// excluded or absent (the range is open on that side).
//
// It refers to the caller's value rather than holding a copy, so a bound is built and used
// within one expression: `map.range(Bound<int>::included(3), Bound<int>::excluded(9))`.
#pragma once

namespace vela::core::ops {

template <class T>
class Bound {
 public:
  enum class Kind { Included, Excluded, Unbounded };

  static constexpr Bound included(const T& v) { return Bound(Kind::Included, &v); }
  static constexpr Bound excluded(const T& v) { return Bound(Kind::Excluded, &v); }
  static constexpr Bound unbounded() { return Bound(Kind::Unbounded, nullptr); }

  constexpr Kind kind() const { return kind_; }
  constexpr bool is_unbounded() const { return kind_ == Kind::Unbounded; }
  constexpr bool is_included() const { return kind_ == Kind::Included; }
  constexpr bool is_excluded() const { return kind_ == Kind::Excluded; }
  // The bounding value; null when unbounded.
  constexpr const T* value() const { return value_; }

 private:
  constexpr Bound(Kind k, const T* v) : kind_(k), value_(v) {}
  Kind kind_;
  const T* value_;
};

}  // namespace vela::core::ops

namespace vela {
using core::ops::Bound;
}
