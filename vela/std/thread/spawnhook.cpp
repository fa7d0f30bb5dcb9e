#include "vela/std/thread/spawnhook.h"

#include <new>

#include "vela/alloc/alloc/handle_alloc_error.h"
#include "vela/std/thread/local.h"

namespace vela::std::thread::spawnhook {

namespace {

using core::alloc::Layout;

VELA_THREAD_LOCAL(SpawnHooks, SPAWN_HOOKS);

static_assert(sizeof(SpawnHook) == 40, "a spawn-hook node is 40 bytes");

}  // namespace

SpawnHooks& SpawnHooks::operator=(SpawnHooks&& o) noexcept(false) {
  if (this != &o) {
    SpawnHook* incoming = o.first_;
    o.first_ = nullptr;
    SpawnHooks old(first_);
    first_ = incoming;
  }
  return *this;
}

SpawnHooks SpawnHooks::clone() const {
  if (first_ != nullptr && first_->strong.fetch_add(1, Ordering::Relaxed) > (~usize{0} >> 1))
    __builtin_trap();
  return SpawnHooks(first_);
}

void SpawnHooks::release() {
  SpawnHook* node = first_;
  first_ = nullptr;
  while (node != nullptr) {
    if (node->strong.fetch_sub(1, Ordering::AcqRel) != 1) return;
    // Detach the rest before the node goes, so dropping it does not recurse down the list.
    SpawnHook* next = node->next.first_;
    node->next.first_ = nullptr;
    node->~SpawnHook();
    ::vela::alloc::alloc::dealloc(node, Layout::of<SpawnHook>());
    node = next;
  }
}

void add_spawn_hook_boxed(Hook hook) {
  SPAWN_HOOKS.with([&](SpawnHooks& head) {
    void* mem = ::vela::alloc::alloc::alloc_or_fail(Layout::of<SpawnHook>());
    auto* node = ::new (mem) SpawnHook{{1}, {1}, ::std::move(hook), ::std::move(head)};
    head = SpawnHooks(node);
  });
}

ChildSpawnHooks run_spawn_hooks(const Thread& thread) {
  auto snapshot = SPAWN_HOOKS.try_with([](SpawnHooks& head) { return head.clone(); });
  if (snapshot.is_err()) return ChildSpawnHooks{};
  ChildSpawnHooks child{::std::move(*snapshot), {}};
  // The hooks run outside the thread-local's access, so a hook may register another hook.
  for (const SpawnHook* node = child.hooks.first(); node != nullptr; node = node->next.first())
    child.to_run.push(node->hook(thread));
  return child;
}

void ChildSpawnHooks::run() && {
  // A new thread's list is empty, so an empty list to install changes nothing: the thread's
  // hook variable is then not even made (which would register a destructor).
  if (hooks.first() == nullptr && to_run.is_empty()) return;
  SPAWN_HOOKS.with([&](SpawnHooks& head) { head = ::std::move(hooks); });
  for (BoxFnOnce<void()>& f : to_run) ::std::move(f).call_once();
  to_run.clear();
}

}  // namespace vela::std::thread::spawnhook
