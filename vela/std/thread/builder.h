// Spawning threads: Builder, spawn, JoinHandle and the result slot they share with the child.
//
//   auto h = vela::std::thread::spawn([] { return 6 * 7; });
//   auto r = h.join();                     // Ok(42), or Err(payload) if the closure panicked
//
//   auto b = Builder().name(String::from("worker")).stack_size(1 << 20).spawn(f);
//
// The generic half lives here and is instantiated by every program for its own closure and
// result types; it calls the library's fixed entry points for the handle, the OS thread, the
// current-thread slot, the OS name and the spawn hooks. The child runs, in order: install its
// handle, name the OS thread, then under one panic catch the spawn-hook callables and the
// closure; it stores the outcome in the shared result slot (`Packet`) and releases its
// reference to it. `join` waits for the OS thread and takes the outcome out of the slot.
//
// A closure that returns nothing gives a JoinHandle<Unit>.
#pragma once

#include <type_traits>
#include "vela/core/mem/move.h"

#include "vela/alloc/boxed/any_box.h"
#include "vela/alloc/boxed/box_fn.h"
#include "vela/alloc/string/string.h"
#include "vela/alloc/sync/arc.h"
#include "vela/core/fmt/formatter.h"
#include "vela/core/fmt/traits.h"
#include "vela/core/ops/function.h"
#include "vela/core/option/option.h"
#include "vela/core/panic/location.h"
#include "vela/core/result/result.h"
#include "vela/core/str/str.h"
#include "vela/core/sync/atomic.h"
#include "vela/std/io/error.h"
#include "vela/std/panic/catch_unwind.h"
#include "vela/std/sys/backtrace/markers.h"
#include "vela/std/sys/thread/unix.h"
#include "vela/std/thread/id.h"
#include "vela/std/thread/scope_data.h"
#include "vela/std/thread/spawnhook.h"
#include "vela/std/thread/thread.h"
#include "vela/types.h"

namespace vela::std::thread {

namespace scoped {
class Scope;
template <class T>
class ScopedJoinHandle;
}  // namespace scoped

// What a thread running `F` produces: its return value (Unit for none).
template <class F>
using ThreadOutput = panic::CatchValue<::std::invoke_result_t<::std::decay_t<F>&>>;

// The outcome of a thread: its value, or the payload of the panic that ended it.
template <class T>
using ThreadResult = core::result::Result<T, ::vela::alloc::boxed::AnyBox>;

namespace builder {

// Dropping an unjoined result panicked: "thread result panicked on drop", fatal.
[[noreturn]] void result_panicked_on_drop();
// "threads should not terminate unexpectedly"
[[noreturn]] void panic_unexpected_termination(const Location& loc = Location::caller());
// The child's first steps: installs `thread` as its handle (a failure is the fatal runtime
// error "something here is badly broken!"), names the OS thread after it, and installs the
// output capture it inherited (see inherit_output_capture).
void start_thread(Thread thread, void* output_capture);
// The spawning thread's output capture, for the child to inherit: a new reference in raw form,
// or null when the spawning thread captures nothing.
void* inherit_output_capture();
// Releases an inherited capture that no child took (the spawn failed).
void release_output_capture(void* output_capture);

}  // namespace builder

// The result slot shared by the child and its JoinHandle. The child writes `result` before it
// releases its reference; the joiner reads it only after the OS thread was joined.
template <class T>
class Packet {
 public:
  explicit Packet(Option<Arc<scoped::ScopeData>> scope) : scope(::std::move(scope)) {}
  Packet(const Packet&) = delete;
  Packet& operator=(const Packet&) = delete;
  // The last reference: drops a result nobody took (a panic there is fatal), then tells the
  // scope, if any, whether a panic went untaken. The scope is told only after the drop, which
  // may still use data borrowed from the scope.
  ~Packet() noexcept(false) {
    const bool unhandled_panic = result.is_some() && result->is_err();
    auto dropped = panic::catch_unwind([this] { result.reset(); });
    if (dropped.is_err()) builder::result_panicked_on_drop();
    if (scope.is_some()) (*scope)->decrement_num_running_threads(unhandled_panic);
  }

  Option<Arc<scoped::ScopeData>> scope;
  Option<ThreadResult<T>> result;
};

// The OS thread, the handle and the result slot of a spawned thread.
template <class T>
class JoinInner {
 public:
  JoinInner(sys::thread::unix::Thread native, Thread thread, Arc<Packet<T>> packet)
      : native_(::std::move(native)), thread_(::std::move(thread)), packet_(::std::move(packet)) {}

  ThreadResult<T> join(const Location& loc = Location::caller()) && {
    ::std::move(native_).join();
    if (packet_.strong_count() != 1) builder::panic_unexpected_termination(loc);
    return ::std::move(*packet_->result.take());
  }
  const Thread& thread() const { return thread_; }
  bool is_finished() const { return packet_.strong_count() == 1; }
  u64 as_pthread_t() const { return native_.id(); }

 private:
  sys::thread::unix::Thread native_;
  Thread thread_;
  Arc<Packet<T>> packet_;
};

// An owned permission to join a thread. Dropping it detaches the thread.
template <class T>
class JoinHandle {
 public:
  explicit JoinHandle(JoinInner<T> inner) : inner_(::std::move(inner)) {}

  // Waits for the thread: its value, or Err with the payload of its panic. A failing
  // pthread_join panics with "failed to join thread: " and the error.
  [[nodiscard]] ThreadResult<T> join(const Location& loc = Location::caller()) && {
    return ::std::move(inner_).join(loc);
  }
  const Thread& thread() const { return inner_.thread(); }
  // Whether the thread has finished its closure (it may still be exiting).
  [[nodiscard]] bool is_finished() const { return inner_.is_finished(); }
  u64 as_pthread_t() const { return inner_.as_pthread_t(); }

 private:
  JoinInner<T> inner_;
};

// Configures a thread: its name, its stack size, and whether the spawn hooks apply.
class Builder {
 public:
  Builder() = default;

  Builder name(::vela::alloc::string::String name) && {
    name_ = ::std::move(name);
    named_ = true;
    return ::std::move(*this);
  }
  Builder name(Str name) && {
    return ::std::move(*this).name(::vela::alloc::string::String::from(name));
  }
  Builder stack_size(usize size) && {
    stack_size_ = size;
    return ::std::move(*this);
  }
  // Neither runs the spawning thread's hooks nor passes them on to the child.
  Builder no_hooks() && {
    no_hooks_ = true;
    return ::std::move(*this);
  }

  // Spawns a thread running `f`. Errors: those of the OS thread (InvalidInput "invalid stack
  // size", or the OS error of pthread_create). A name with an interior NUL panics with
  // "thread name may not contain interior null bytes" before anything else happens.
  template <class F>
  [[nodiscard]] io::Result<JoinHandle<ThreadOutput<F>>> spawn(F f) && {
    auto inner = ::std::move(*this).spawn_unchecked_(::std::move(f), None);
    if (inner.is_err()) return Err(::std::move(inner).error());
    return Ok(JoinHandle<ThreadOutput<F>>(::std::move(*inner)));
  }

  // Spawns a thread of `scope` (defined with the scope, vela/std/thread/scoped.h).
  template <class F>
  [[nodiscard]] io::Result<scoped::ScopedJoinHandle<ThreadOutput<F>>> spawn_scoped(
      const scoped::Scope& scope, F f) &&;

  // The spawn sequence itself, with the scope the thread belongs to, if any.
  template <class F>
  [[nodiscard]] io::Result<JoinInner<ThreadOutput<F>>> spawn_unchecked_(
      F f, Option<Arc<scoped::ScopeData>> scope) &&;

  // The default stack size, computed once: VELA_MIN_STACK when it holds an unsigned integer,
  // else 2 MiB. Later changes of the variable are not seen.
  static usize min_stack();
  // Its cache: 0 while not computed, else the size plus one (so that a configured 0 is told
  // apart from "not computed").
  static Atomic<usize> MIN;

  Option<Str> get_name() const {
    if (!named_) return None;
    return name_.as_str();
  }
  Option<usize> get_stack_size() const { return stack_size_; }
  bool get_no_hooks() const { return no_hooks_; }

 private:
  ::vela::alloc::string::String name_;
  bool named_ = false;
  Option<usize> stack_size_;
  bool no_hooks_ = false;
};

template <class F>
io::Result<JoinInner<ThreadOutput<F>>> Builder::spawn_unchecked_(
    F f, Option<Arc<scoped::ScopeData>> scope) && {
  using T = ThreadOutput<F>;
  const usize stack = stack_size_.is_some() ? *stack_size_ : min_stack();
  Thread my_thread = named_ ? Thread::new_(ThreadId::new_(), ::std::move(name_))
                            : Thread::new_unnamed(ThreadId::new_());
  spawnhook::ChildSpawnHooks hooks =
      no_hooks_ ? spawnhook::ChildSpawnHooks{} : spawnhook::run_spawn_hooks(my_thread);

  const bool scoped = scope.is_some();
  Option<Arc<scoped::ScopeData>> slot_scope;
  if (scoped) slot_scope = (*scope).clone();
  Arc<Packet<T>> my_packet = Arc<Packet<T>>::make(::std::move(slot_scope));
  // A child prints where its parent prints: into the parent's capture, if it has one.
  struct InheritedCapture {
    void* raw;
    explicit InheritedCapture(void* r) : raw(r) {}
    InheritedCapture(InheritedCapture&& o) noexcept : raw(o.raw) { o.raw = nullptr; }
    ~InheritedCapture() { builder::release_output_capture(raw); }
    void* take() {
      void* r = raw;
      raw = nullptr;
      return r;
    }
  };
  auto main = [thread = my_thread.clone(), packet = my_packet.clone(), hooks = ::std::move(hooks),
               capture = InheritedCapture(builder::inherit_output_capture()),
               f = ::std::move(f)]() mutable {
    builder::start_thread(::std::move(thread), capture.take());
    auto outcome = panic::catch_unwind([&]() -> T {
      auto run_hooks = [&] { ::std::move(hooks).run(); };
      sys::backtrace::__vela_begin_short_backtrace(run_hooks);
      if constexpr (::std::is_void_v<::std::invoke_result_t<F&>>) {
        sys::backtrace::__vela_begin_short_backtrace(f);
        return Unit{};
      } else {
        return sys::backtrace::__vela_begin_short_backtrace(f);
      }
    });
    packet->result = ::std::move(outcome);
    // Released here, in the child: the last reference drops the slot.
    Arc<Packet<T>> done = ::std::move(packet);
  };

  if (scoped) (*scope)->increment_num_running_threads();
  auto native = sys::thread::unix::Thread::new_(stack, my_thread.name(),
                                                BoxFnOnce<void()>::make(::std::move(main)));
  if (native.is_err()) return Err(::std::move(native).error());
  return Ok(JoinInner<T>(::std::move(*native), ::std::move(my_thread), ::std::move(my_packet)));
}

// Spawns a thread with the default Builder; a failure panics with "failed to spawn thread: "
// and the error.
template <class F>
JoinHandle<ThreadOutput<F>> spawn(F f, const Location& loc = Location::caller()) {
  return Builder().spawn(::std::move(f)).expect("failed to spawn thread", loc);
}

}  // namespace vela::std::thread

namespace vela::core::fmt {
// "Builder { name: Some(\"worker\"), stack_size: None, no_hooks: false }"
template <>
struct Debug<std::thread::Builder> {
  static Result fmt(const std::thread::Builder& b, Formatter& f);
};
// "JoinHandle { .. }"
template <class T>
struct Debug<std::thread::JoinHandle<T>> {
  static Result fmt(const std::thread::JoinHandle<T>&, Formatter& f) {
    return f.debug_struct("JoinHandle").finish_non_exhaustive();
  }
};
}  // namespace vela::core::fmt
