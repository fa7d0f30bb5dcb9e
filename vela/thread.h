// The C++ front end of threads and channels.
//
//   auto h = vela::thread::spawn([] { return 6 * 7; });    // a JoinHandle<int>
//   int answer = std::move(h).join().unwrap();              // Err(payload) if it panicked
//
//   auto [tx, rx] = vela::mpsc::channel<vela::String>();
//   auto worker = vela::thread::Builder().name("worker").spawn([tx = std::move(tx)]() mutable {
//     tx.send(vela::String::from("hello")).unwrap();
//   });
//   vela::String got = rx.recv().unwrap();
//
//   int total = 0;
//   vela::thread::scope([&](const vela::thread::Scope& s) { s.spawn([&] { total += 1; }); });
//
// A lambda that returns nothing gives a JoinHandle<vela::Unit>. The lambda is moved into the
// new thread; a panic in it is caught there and comes back as the Err of join.
#pragma once

#include "vela/core/mem/move.h"

#include "vela/core/panic/location.h"
#include "vela/std/sync/mpsc/mpsc.h"
#include "vela/std/thread/builder.h"
#include "vela/std/thread/current.h"
#include "vela/std/thread/functions.h"
#include "vela/std/thread/scoped.h"
#include "vela/std/thread/spawnhook.h"

namespace vela::thread {

using std::thread::add_spawn_hook;
using std::thread::available_parallelism;
using std::thread::Builder;
using std::thread::JoinHandle;
using std::thread::park;
using std::thread::park_timeout;
using std::thread::park_timeout_ms;
using std::thread::scope;
using std::thread::Scope;
using std::thread::ScopedJoinHandle;
using std::thread::sleep;
using std::thread::sleep_ms;
using std::thread::sleep_until;
using std::thread::Thread;
using std::thread::ThreadId;
using std::thread::ThreadOutput;
using std::thread::ThreadResult;
using std::thread::yield_now;

// Runs `f` on a new thread; its handle's join gives f's result. A failure to create the thread
// panics with "failed to spawn thread: " and the error.
template <class F>
JoinHandle<ThreadOutput<F>> spawn(
    F&& f, const core::panic::location::Location& loc = core::panic::location::Location::caller()) {
  return std::thread::spawn(static_cast<F&&>(f), loc);
}

// The calling thread's handle.
inline Thread current(
    const core::panic::location::Location& loc = core::panic::location::Location::caller()) {
  return std::thread::current::current(loc);
}

}  // namespace vela::thread

namespace vela::mpsc {
using std::sync::mpsc::channel;
using std::sync::mpsc::Receiver;
using std::sync::mpsc::RecvError;
using std::sync::mpsc::RecvTimeoutError;
using std::sync::mpsc::Sender;
using std::sync::mpsc::SendError;
using std::sync::mpsc::SendTimeoutError;
using std::sync::mpsc::sync_channel;
using std::sync::mpsc::SyncSender;
using std::sync::mpsc::TryRecvError;
using std::sync::mpsc::TrySendError;
}  // namespace vela::mpsc
