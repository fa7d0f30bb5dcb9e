// Scoped threads: threads that may borrow from the caller, because `scope` does not return
// before every thread spawned in it has finished.
//
//   int total = 0;
//   vela::std::thread::scoped::scope([&](const Scope& s) {
//     s.spawn([&] { total += 1; });
//   });                                   // every scoped thread has ended here
//
// A scoped thread that panicked and was not joined makes `scope` panic with "a scoped thread
// panicked" once all threads have finished; joining it hands the panic to the joiner instead.
// A panic of the scope's own closure continues after the threads have finished.
#pragma once

#include <type_traits>
#include "vela/core/mem/move.h"

#include "vela/alloc/sync/arc.h"
#include "vela/core/fmt/formatter.h"
#include "vela/core/fmt/traits.h"
#include "vela/core/panic/location.h"
#include "vela/std/panic/catch_unwind.h"
#include "vela/std/panic/resume_unwind.h"
#include "vela/std/thread/builder.h"
#include "vela/std/thread/current.h"
#include "vela/std/thread/scope_data.h"

namespace vela::std::thread::scoped {

// Parks until no scoped thread of `data` runs any more.
void wait_for_scoped_threads(const ScopeData& data);
// "a scoped thread panicked"
[[noreturn]] void panic_a_scoped_thread_panicked(const Location& loc);

// An owned permission to join a scoped thread.
template <class T>
class ScopedJoinHandle {
 public:
  explicit ScopedJoinHandle(JoinInner<T> inner) : inner_(::std::move(inner)) {}

  // As JoinHandle::join; a panic taken here no longer counts against the scope.
  [[nodiscard]] ThreadResult<T> join(const Location& loc = Location::caller()) && {
    return ::std::move(inner_).join(loc);
  }
  const Thread& thread() const { return inner_.thread(); }
  [[nodiscard]] bool is_finished() const { return inner_.is_finished(); }

 private:
  JoinInner<T> inner_;
};

// The scope that scoped threads are spawned in; handed to the closure of `scope`.
class Scope {
 public:
  explicit Scope(Arc<ScopeData> data) : data_(::std::move(data)) {}
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

  // Spawns a scoped thread with the default Builder; a failure panics with "failed to spawn
  // thread: " and the error.
  template <class F>
  ScopedJoinHandle<ThreadOutput<F>> spawn(F f, const Location& loc = Location::caller()) const {
    return Builder().spawn_scoped(*this, ::std::move(f)).expect("failed to spawn thread", loc);
  }

  const ScopeData& data() const { return *data_; }
  const Arc<ScopeData>& shared() const { return data_; }

 private:
  Arc<ScopeData> data_;
};

// Runs `f` with a new scope, waits for every thread spawned in it, and returns f's result.
template <class F>
auto scope(F f, const Location& loc = Location::caller())
    -> panic::CatchValue<::std::invoke_result_t<F&, const Scope&>> {
  Scope s(Arc<ScopeData>::make(current::current()));
  auto result = panic::catch_unwind([&] { return f(static_cast<const Scope&>(s)); });
  wait_for_scoped_threads(s.data());
  if (result.is_err()) panic::resume_unwind(::std::move(result).error());
  if (s.data().a_thread_panicked()) panic_a_scoped_thread_panicked(loc);
  return ::std::move(*result);
}

}  // namespace vela::std::thread::scoped

namespace vela::std::thread {

using scoped::scope;
using scoped::Scope;
using scoped::ScopedJoinHandle;

template <class F>
io::Result<scoped::ScopedJoinHandle<ThreadOutput<F>>> Builder::spawn_scoped(const scoped::Scope& s,
                                                                            F f) && {
  auto inner = ::std::move(*this).spawn_unchecked_(::std::move(f), s.shared().clone());
  if (inner.is_err()) return Err(::std::move(inner).error());
  return Ok(scoped::ScopedJoinHandle<ThreadOutput<F>>(::std::move(*inner)));
}

}  // namespace vela::std::thread

namespace vela::core::fmt {
// "Scope { num_running_threads: 0, a_thread_panicked: false, main_thread: Thread { .. }, .. }"
template <>
struct Debug<std::thread::scoped::Scope> {
  static Result fmt(const std::thread::scoped::Scope& s, Formatter& f);
};
// "ScopedJoinHandle { .. }"
template <class T>
struct Debug<std::thread::scoped::ScopedJoinHandle<T>> {
  static Result fmt(const std::thread::scoped::ScopedJoinHandle<T>&, Formatter& f) {
    return f.debug_struct("ScopedJoinHandle").finish_non_exhaustive();
  }
};
}  // namespace vela::core::fmt
