// Atomic<T>: a value read and written as one indivisible operation, over the compiler's atomic
// builtins.
//
// Public headers use this instead of <atomic>, which is heavy to parse and would make every
// program that includes a lock or a counter pay for it. The operations and orderings are the
// usual ones; a compare-exchange given only its success ordering derives the strongest valid
// failure ordering from it. The value is stored naturally aligned, so an Atomic<u32> is a valid
// futex word (`as_ptr`).
#pragma once

#include <type_traits>

namespace vela::core::sync::atomic {

enum class Ordering : int {
  Relaxed = __ATOMIC_RELAXED,
  Acquire = __ATOMIC_ACQUIRE,
  Release = __ATOMIC_RELEASE,
  AcqRel = __ATOMIC_ACQ_REL,
  SeqCst = __ATOMIC_SEQ_CST,
};

// The ordering a failed compare-exchange may use: a failure is a load, so it cannot release.
constexpr Ordering failure_ordering(Ordering success) {
  switch (success) {
    case Ordering::Release:
      return Ordering::Relaxed;
    case Ordering::AcqRel:
      return Ordering::Acquire;
    default:
      return success;
  }
}

template <class T>
class Atomic {
  static_assert(::std::is_trivially_copyable_v<T>, "Atomic<T> needs a trivially copyable T");
  static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8,
                "Atomic<T> needs a T of 1, 2, 4 or 8 bytes");
  static constexpr int o(Ordering ord) { return static_cast<int>(ord); }

 public:
  constexpr Atomic() : v_() {}
  constexpr Atomic(T v) : v_(v) {}  // NOLINT: implicit, like a plain initialization
  Atomic(const Atomic&) = delete;
  Atomic& operator=(const Atomic&) = delete;

  T load(Ordering ord = Ordering::SeqCst) const {
    T out;
    __atomic_load(&v_, &out, o(ord));
    return out;
  }

  void store(T v, Ordering ord = Ordering::SeqCst) { __atomic_store(&v_, &v, o(ord)); }

  T exchange(T v, Ordering ord = Ordering::SeqCst) {
    T out;
    __atomic_exchange(&v_, &v, &out, o(ord));
    return out;
  }

  // On failure `expected` receives the current value.
  bool compare_exchange_strong(T& expected, T desired, Ordering success, Ordering failure) {
    return __atomic_compare_exchange(&v_, &expected, &desired, false, o(success), o(failure));
  }
  bool compare_exchange_strong(T& expected, T desired, Ordering ord = Ordering::SeqCst) {
    return compare_exchange_strong(expected, desired, ord, failure_ordering(ord));
  }
  // May fail spuriously; for retry loops.
  bool compare_exchange_weak(T& expected, T desired, Ordering success, Ordering failure) {
    return __atomic_compare_exchange(&v_, &expected, &desired, true, o(success), o(failure));
  }
  bool compare_exchange_weak(T& expected, T desired, Ordering ord = Ordering::SeqCst) {
    return compare_exchange_weak(expected, desired, ord, failure_ordering(ord));
  }

  // Arithmetic and bit operations return the previous value; integers only.
  T fetch_add(T v, Ordering ord = Ordering::SeqCst) requires ::std::is_integral_v<T> {
    return __atomic_fetch_add(&v_, v, o(ord));
  }
  T fetch_sub(T v, Ordering ord = Ordering::SeqCst) requires ::std::is_integral_v<T> {
    return __atomic_fetch_sub(&v_, v, o(ord));
  }
  T fetch_and(T v, Ordering ord = Ordering::SeqCst) requires ::std::is_integral_v<T> {
    return __atomic_fetch_and(&v_, v, o(ord));
  }
  T fetch_or(T v, Ordering ord = Ordering::SeqCst) requires ::std::is_integral_v<T> {
    return __atomic_fetch_or(&v_, v, o(ord));
  }
  T fetch_xor(T v, Ordering ord = Ordering::SeqCst) requires ::std::is_integral_v<T> {
    return __atomic_fetch_xor(&v_, v, o(ord));
  }

  // The address of the stored value, for system calls that take it (a futex word).
  T* as_ptr() const { return const_cast<T*>(&v_); }

 private:
  alignas(sizeof(T)) T v_;
};

// Orders memory operations around it without touching any particular value.
inline void fence(Ordering ord) {
  __atomic_thread_fence(static_cast<int>(ord));
}
// Orders only against a signal handler running on the same thread.
inline void compiler_fence(Ordering ord) {
  __atomic_signal_fence(static_cast<int>(ord));
}

}  // namespace vela::core::sync::atomic

namespace vela {
using core::sync::atomic::Atomic;
using core::sync::atomic::Ordering;
}  // namespace vela
