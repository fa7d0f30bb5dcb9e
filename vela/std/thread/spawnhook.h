// Spawn hooks: code that runs for every new thread, registered per thread and inherited.
//
//   add_spawn_hook([](const Thread& child) {
//     auto name = ...;               // runs in the spawning thread
//     return [name] { ... };         // runs in the child before its closure
//   });
//
// Each thread has its own list. `add_spawn_hook` puts a node in front of the calling thread's
// list. Spawning calls every hook of the spawning thread's list (most recently added first)
// with the new thread's handle and collects what they return; the child installs the parent's
// list as its own (so grandchildren inherit the same hooks) and runs the collected callables
// in the same order before its closure. Nodes are shared between parent and children and never
// change once made, so registering a hook later in the parent does not affect a child.
#pragma once

#include <type_traits>
#include "vela/core/mem/move.h"

#include "vela/alloc/boxed/box_fn.h"
#include "vela/alloc/vec/vec.h"
#include "vela/core/ops/function.h"
#include "vela/core/sync/atomic.h"
#include "vela/std/thread/thread.h"
#include "vela/types.h"

namespace vela::std::thread::spawnhook {

// What a hook is: called in the spawning thread with the new thread's handle; returns what
// the new thread runs.
using Hook = BoxFn<BoxFnOnce<void()>(const Thread&)>;

struct SpawnHook;

// A list head: the first node or null. Owning a head owns one reference to its first node.
class SpawnHooks {
 public:
  constexpr SpawnHooks() = default;
  SpawnHooks(SpawnHooks&& o) noexcept : first_(o.first_) { o.first_ = nullptr; }
  SpawnHooks& operator=(SpawnHooks&& o) noexcept(false);
  SpawnHooks(const SpawnHooks&) = delete;
  SpawnHooks& operator=(const SpawnHooks&) = delete;
  // Releases nodes one after the other, not recursively, so a long list cannot exhaust the
  // stack: each node whose last reference goes is freed, up to the first node still shared.
  ~SpawnHooks() noexcept(false) { release(); }

  // Another head for the same list.
  SpawnHooks clone() const;
  const SpawnHook* first() const { return first_; }

 private:
  friend void add_spawn_hook_boxed(Hook hook);
  explicit SpawnHooks(SpawnHook* first) : first_(first) {}
  void release();
  SpawnHook* first_ = nullptr;
};

// A node: the two reference counts, the hook and the rest of the list. 40 bytes.
struct SpawnHook {
  Atomic<usize> strong;
  Atomic<usize> weak;
  Hook hook;
  SpawnHooks next;
};

// What a new thread receives from its parent's hooks.
struct ChildSpawnHooks {
  SpawnHooks hooks;                                   // the list the child installs as its own
  ::vela::alloc::vec::Vec<BoxFnOnce<void()>> to_run;  // in call order

  // In the child: installs `hooks` as the calling thread's list (an access after the list was
  // destroyed panics with the thread-local access error), then runs `to_run` in order.
  void run() &&;
};

// In the spawning thread: calls each hook of the calling thread's list with `thread`. Empty
// once the thread's list was destroyed (the thread is exiting).
ChildSpawnHooks run_spawn_hooks(const Thread& thread);

// Puts `hook` in front of the calling thread's list.
void add_spawn_hook_boxed(Hook hook);

// Registers `hook`, a callable taking the new thread's handle (const Thread&) and returning a
// callable with no arguments that the new thread runs before its closure.
template <class F>
void add_spawn_hook(F hook) {
  add_spawn_hook_boxed(Hook::make([hook = ::std::move(hook)](const Thread& t) {
    using G = ::std::decay_t<::std::invoke_result_t<const F&, const Thread&>>;
    static_assert(::std::is_invocable_v<G&&>, "a spawn hook returns a callable");
    return BoxFnOnce<void()>::make(G(hook(t)));
  }));
}

}  // namespace vela::std::thread::spawnhook

namespace vela::std::thread {
using spawnhook::add_spawn_hook;
}
