#include "vela/std/sys/pal/unix/stack_overflow/thread_info.h"

#include <new>
#include <utility>

#include "vela/alloc/collections/btree/map.h"
#include "vela/core/panicking/panic.h"
#include "vela/std/sys/pal/unix/os.h"
#include "vela/std/sys/sync/mutex/futex.h"

namespace vela::std::sys::pal::unix::stack_overflow::thread_info {

Atomic<usize> SPIN_LOCK{0};

namespace {

using ::vela::alloc::boxed::BoxBytes;

// The records: an ordered map from thread identity to record, whose lookup allocates nothing.
using RecordMap = ::vela::alloc::collections::btree_map::BTreeMap<usize, ThreadInfo>;

// The records live for the whole process and are never destroyed: a thread may still be
// removing its own record while the process exits. They are made on the first change, under
// both locks; a reader that holds either lock sees `made` as the last change left it.
union Records {
  constexpr Records() : none() {}
  ~Records() {}
  char none;
  RecordMap map;
};
Records THREAD_INFO;
bool made = false;

RecordMap& records_for_change() {
  if (!made) {
    ::new (&THREAD_INFO.map) RecordMap();
    made = true;
  }
  return THREAD_INFO.map;
}
RecordMap* existing_records() {
  return made ? &THREAD_INFO.map : nullptr;
}

sys::sync::mutex::futex::Mutex GUARDS_LOCK;

// GUARDS_LOCK, then SPIN_LOCK, for ordinary code; both are released however the change ends,
// unwinding included. (A panic while the records change cannot leave them half changed in a
// way a later reader would see: every change is one vector operation.)
class RecordsLock {
 public:
  RecordsLock() {
    GUARDS_LOCK.lock();
    const usize self = os::errno_address();
    for (;;) {
      usize expected = 0;
      if (SPIN_LOCK.compare_exchange_strong(expected, self, Ordering::Acquire, Ordering::Relaxed))
        return;
      if (expected == self) {
        GUARDS_LOCK.unlock();
        core::panicking::panic(
            "internal error: entered unreachable code: the thread info setup logic isn't "
            "recursive");
      }
      // Only a signal handler can hold it; it ends the process or gives the word back and
      // returns to a fault that ends it.
      os::pause();
    }
  }
  RecordsLock(const RecordsLock&) = delete;
  RecordsLock& operator=(const RecordsLock&) = delete;
  ~RecordsLock() {
    { UnlockOnDrop spin; }
    GUARDS_LOCK.unlock();
  }
};

}  // namespace

void set_current_info(usize guard_start, usize guard_end, Option<BoxBytes> name) {
  const usize self = os::errno_address();
  RecordsLock lock;
  (void)records_for_change().insert(self, ThreadInfo{guard_start, guard_end, ::std::move(name)});
}

void delete_current_info() {
  const usize self = os::errno_address();
  RecordsLock lock;
  if (RecordMap* map = existing_records()) (void)map->remove(self);
}

bool has_current_info() {
  const usize self = os::errno_address();
  RecordsLock lock;
  const RecordMap* map = existing_records();
  return map != nullptr && map->get(self) != nullptr;
}

Lookup lookup_in_handler(usize& guard_start, usize& guard_end, Str& name, bool& has_name) {
  const usize self = os::errno_address();
  constexpr u32 ATTEMPTS = 10'000'000;
  for (u32 attempt = 0;; ++attempt) {
    usize expected = 0;
    if (SPIN_LOCK.compare_exchange_weak(expected, self, Ordering::Acquire, Ordering::Relaxed))
      break;
    if (expected == self) return Lookup::Recursive;
    if (attempt + 1 == ATTEMPTS) return Lookup::Deadlock;
    __builtin_ia32_pause();
  }
  const RecordMap* map = existing_records();
  const ThreadInfo* info = map == nullptr ? nullptr : map->get(self);
  if (info == nullptr) {
    SPIN_LOCK.store(0, Ordering::Release);
    return Lookup::NotFound;
  }
  guard_start = info->guard_start;
  guard_end = info->guard_end;
  has_name = info->name.is_some();
  if (has_name) name = info->name->as_str_unchecked();
  return Lookup::Found;
}

}  // namespace vela::std::sys::pal::unix::stack_overflow::thread_info
