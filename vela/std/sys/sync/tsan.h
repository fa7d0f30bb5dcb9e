// Lock annotations for the thread sanitizer, compiled in only when it is on.
//
// The sanitizer already sees the acquire and release orderings of the lock words, so the
// futex locks never cause false race reports; the annotations add what only a lock knows: which
// accesses happen while it is held, lock-order inversions, unlocking a lock that is not held.
// Each acquisition is bracketed by `pre_lock`/`post_lock` and each release by
// `pre_unlock`/`post_unlock`; without the sanitizer every function here is empty.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define VELA_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VELA_TSAN 1
#endif
#endif

#if defined(VELA_TSAN)
#include <sanitizer/tsan_interface.h>
#endif

namespace vela::std::sys::sync::tsan {

#if defined(VELA_TSAN)
inline constexpr unsigned READ = __tsan_mutex_read_lock;
inline constexpr unsigned TRY = __tsan_mutex_try_lock;
inline constexpr unsigned TRY_FAILED = __tsan_mutex_try_lock_failed;
inline void pre_lock(const void* m, unsigned flags) {
  __tsan_mutex_pre_lock(const_cast<void*>(m), flags);
}
inline void post_lock(const void* m, unsigned flags) {
  __tsan_mutex_post_lock(const_cast<void*>(m), flags, 0);
}
inline void pre_unlock(const void* m, unsigned flags) {
  __tsan_mutex_pre_unlock(const_cast<void*>(m), flags);
}
inline void post_unlock(const void* m, unsigned flags) {
  __tsan_mutex_post_unlock(const_cast<void*>(m), flags);
}
#else
inline constexpr unsigned READ = 0;
inline constexpr unsigned TRY = 0;
inline constexpr unsigned TRY_FAILED = 0;
inline void pre_lock(const void*, unsigned) {}
inline void post_lock(const void*, unsigned) {}
inline void pre_unlock(const void*, unsigned) {}
inline void post_unlock(const void*, unsigned) {}
#endif

// A try-lock attempt: the annotation pair around `attempt()`, which returns whether it took the
// lock.
template <class F>
inline bool try_acquire(const void* m, unsigned flags, F attempt) {
  pre_lock(m, flags | TRY);
  bool ok = attempt();
  post_lock(m, flags | TRY | (ok ? 0 : TRY_FAILED));
  return ok;
}

}  // namespace vela::std::sys::sync::tsan
