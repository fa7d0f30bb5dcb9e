// The whole library for a program, in one include.
//
//   #include "vela/vela.h"
//   int run() { ... }
//   int main(int argc, char** argv) { return vela::std::rt::lang_start(run, argc, argv); }
//
// The vocabulary types (Str, Slice, Array, Option, Result, Box, Vec, String, Arc, the
// callables), the text operations of Str, formatting and printing, parsing, the I/O error and
// the standard streams, locks and one-time cells, threads and channels, thread-local values,
// durations and clocks, paths and platform strings, C strings, files and directories, the
// environment and the arguments, the network address values, TCP, UDP and Unix-domain sockets
// with name lookup, hashing, the hash map and set, random bytes, the runtime entry, child
// processes and process exit, panics and their hook, backtraces, the allocation-error hook, and
// processor feature queries. Each piece has its own header too, for programs that want less.
#pragma once

#include "vela/alloc/ffi/c_str.h"
#include "vela/array.h"
#include "vela/core/cell/once_cell.h"
#include "vela/core/ffi/c_str.h"
#include "vela/core/net/ip_addr.h"
#include "vela/core/net/socket_addr.h"
#include "vela/core/str/from_str.h"
#include "vela/core/time/duration.h"
#include "vela/detect.h"
#include "vela/format.h"
#include "vela/prelude.h"
#include "vela/print.h"
#include "vela/process.h"
#include "vela/std/alloc/hook.h"
#include "vela/std/backtrace/backtrace.h"
#include "vela/std/collections/hash_map.h"
#include "vela/std/collections/hash_set.h"
#include "vela/std/env/env.h"
#include "vela/std/ffi/os_str.h"
#include "vela/std/fs/fs.h"
#include "vela/std/hash/random.h"
#include "vela/std/io/io.h"
#include "vela/std/io/stdio.h"
#include "vela/std/net/net.h"
#include "vela/std/os/unix/fs.h"
#include "vela/std/os/unix/net/net.h"
#include "vela/std/panic/backtrace_style.h"
#include "vela/std/panic/catch_unwind.h"
#include "vela/std/panic/resume_unwind.h"
#include "vela/std/panicking/hook.h"
#include "vela/std/path/path.h"
#include "vela/std/process/exit.h"
#include "vela/std/random/default_random_source.h"
#include "vela/std/rt/rt.h"
#include "vela/std/sync/barrier.h"
#include "vela/std/sync/condvar.h"
#include "vela/std/sync/lazy_lock.h"
#include "vela/std/sync/mpsc/errors.h"
#include "vela/std/sync/mutex.h"
#include "vela/std/sync/once.h"
#include "vela/std/sync/once_lock.h"
#include "vela/std/sync/reentrant_lock.h"
#include "vela/std/sync/rwlock.h"
#include "vela/std/thread/local.h"
#include "vela/std/time/instant.h"
#include "vela/std/time/system_time.h"
#include "vela/str.h"
#include "vela/thread.h"
