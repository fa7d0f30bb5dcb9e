// A program that holds one value of each library type in a local variable and stops in
// `inspect`, so that gdb can print every one of them from the caller's frame. The printer test
// (tests/gdb/printers_test.py) runs it under `gdb -batch` and compares what gdb prints.
//
// It is built without optimization, so every local lives in memory at the breakpoint.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "vela/alloc/collections/btree/map.h"
#include "vela/alloc/collections/btree/set.h"
#include "vela/std/collections/hash_map.h"
#include "vela/std/collections/hash_set.h"
#include "vela/std/process/process.h"
#include "vela/std/thread/thread.h"
#include "vela/vela.h"

namespace {

using vela::Box;
using vela::Duration;
using vela::Location;
using vela::Option;
using vela::Result;
using vela::Slice;
using vela::Str;
using vela::String;
using vela::Vec;
namespace io = vela::std::io;
namespace net = vela::core::net;
namespace fmt = vela::core::fmt;

// A sink for the Formatter variable; nothing is written through it.
class NullSink final : public fmt::Write {
 public:
  fmt::Result write_str(Str) override { return vela::Ok(); }
};

// The breakpoint. Taking the address of every variable keeps them all in memory.
[[gnu::noinline]] void inspect(const void* const* values) {
  asm volatile("" : : "r"(values) : "memory");
}

int answer() {
  return 42;
}

// A named callable, so that the callable printers name the same target under every compiler
// (lambda types have compiler-specific names).
struct AddOne {
  int operator()(int x) const { return x + 1; }
};
struct Noop {
  void operator()() const {}
};

// A hasher whose hash of an integer key is the key itself, so a table's bucket order (what
// the hash-table printers show) depends only on the keys and the table's size.
struct IdentityHasher : vela::core::hash::HasherDefaults<IdentityHasher> {
  vela::u64 h = 0;
  void write(Slice<vela::u8> bytes) {
    for (vela::usize i = 0; i < bytes.len() && i < 8; ++i) h |= vela::u64(bytes[i]) << (8 * i);
  }
  vela::u64 finish() const { return h; }
};
using Identity = vela::core::hash::BuildHasherDefault<IdentityHasher>;

int run() {
  // Text.
  Str str = "hello, world";
  String string = String::from("grüße");
  String string_empty;
  Vec<vela::u8> raw_bytes = {'a', 0xff, 'b', 0xe2, 0x82, 'c'};
  String string_invalid = String::from_utf8_unchecked(raw_bytes.clone());
  Str str_quotes = "say \"hi\"\n\ttab\\";
  String string_long;
  for (int i = 0; i < 300; ++i) string_long.push(i < 199 ? U'x' : U'\u00e9');

  // Sequences.
  int ints[] = {1, 2, 3};
  Slice<int> slice(ints, 3);
  vela::MutSlice<int> mut_slice(ints, 2);
  Vec<int> vec = {10, 20, 30};
  Vec<int> vec_empty;
  Vec<int> vec_big;
  for (int i = 0; i < 1000; ++i) vec_big.push(i);
  Vec<String> vec_strings;
  vec_strings.push(String::from("a"));
  vec_strings.push(String::from("b"));

  // Ordered maps and sets; 40 entries take a root with two leaves.
  vela::BTreeMap<int, int> btree_map;
  for (int i = 0; i < 40; ++i) (void)btree_map.insert(39 - i, i * 10);
  vela::BTreeMap<Str, int> btree_small;
  (void)btree_small.insert("b", 2);
  (void)btree_small.insert("a", 1);
  vela::BTreeMap<int, int> btree_empty;
  vela::BTreeSet<int> btree_set;
  for (int k : {5, 1, 3}) btree_set.insert(k);

  // Hash tables: buckets in table order, a removed entry's bucket skipped; a map with the
  // default hasher holds one entry, so its order is fixed too.
  vela::HashMap<int, Str, Identity> hash_map;
  for (int k : {13, 2, 7, 4}) (void)hash_map.insert(k, k == 13 ? Str("thirteen") : Str("small"));
  (void)hash_map.remove(4);
  vela::HashMap<String, int> hash_default;
  (void)hash_default.insert(String::from("one"), 1);
  vela::HashMap<int, int> hash_empty;
  vela::HashSet<int, Identity> hash_set;
  for (int k : {9, 1, 6}) (void)hash_set.insert(k);

  // Option and Result, alone and nested.
  Option<int> some = 7;
  Option<int> none = vela::None;
  Result<int, Str> ok = vela::Ok(5);
  Result<int, Str> err = vela::Err(Str("bad"));
  Option<Result<String, io::Error>> nested_ok =
      Result<String, io::Error>(vela::Ok(String::from("x")));
  Option<Result<String, io::Error>> nested_err =
      Result<String, io::Error>(vela::Err(io::Error::from_raw_os_error(2)));
  io::Result<vela::Unit> unit_ok = vela::Ok();
  io::Result<vela::Unit> unit_err = vela::Err(io::Error::from(io::ErrorKind::TimedOut));

  // Owners.
  Box<int> boxed = Box<int>::make(99);
  vela::AnyBox any_str = vela::AnyBox::make<Str>(Str("payload"));
  vela::AnyBox any_int = vela::AnyBox::make<int>(3);
  vela::Arc<int> arc = vela::Arc<int>::make(11);
  vela::Arc<int> arc_clone = arc.clone();

  // Callables.
  AddOne add_one;
  vela::FnRef<int(int)> fn_ref = vela::FnRef<int(int)>::of(add_one);
  vela::BoxFn<int()> box_fn = vela::BoxFn<int()>::make(answer);
  vela::BoxFnOnce<void()> box_fn_once = vela::BoxFnOnce<void()>::make(Noop{});
  vela::BoxFn<int()> box_fn_empty;

  // Formatting and panics.
  Location location{"src/main.vela", 12, 5};
  NullSink sink;
  fmt::FormattingOptions options;
  options.flags = fmt::flags::with_align(fmt::flags::with_fill(fmt::flags::DEFAULT, '*'),
                                         fmt::Alignment::Center) |
                  fmt::flags::SIGN_PLUS | fmt::flags::ALTERNATE | fmt::flags::WIDTH |
                  fmt::flags::PRECISION;
  options.width = 9;
  options.precision = 3;
  fmt::Formatter formatter(sink, options);
  fmt::Formatter formatter_plain(sink);

  // Time.
  Duration duration = Duration::from_millis(1500);
  Duration duration_micros = Duration::from_nanos(1500);
  Duration duration_zero;

  // I/O errors, one of each representation.
  io::Error error_os = io::Error::from_raw_os_error(13);
  io::Error error_simple = io::Error::from(io::ErrorKind::WouldBlock);
  io::Error error_message = VELA_IO_CONST_ERROR(io::ErrorKind::InvalidInput, "invalid port value");
  io::Error error_custom = io::Error::new_(io::ErrorKind::Other, "disk on fire");

  // Platform strings and paths.
  vela::std::ffi::OsString os_string = vela::std::ffi::OsString::from(String::from("name.txt"));
  Vec<vela::u8> path_bytes = {'/', 't', 'm', 'p', '/', 0xfe, '.', 'l', 'o', 'g'};
  vela::std::path::PathBuf path_buf = vela::std::path::PathBuf::from(
      vela::std::ffi::OsStr::from_encoded_bytes_unchecked(path_bytes.as_slice()));
  vela::std::path::Path path = "/etc/hosts";

  // Locks: one held, one free, one read-locked twice, one poisoned.
  vela::std::sync::Mutex<int> mutex_free(1);
  vela::std::sync::Mutex<int> mutex_held(2);
  auto held = mutex_held.lock();
  vela::std::sync::RwLock<int> rwlock_read(3);
  auto reader1 = rwlock_read.read();
  auto reader2 = rwlock_read.read();
  vela::std::sync::RwLock<int> rwlock_write(4);
  auto writer = rwlock_write.write();
  vela::std::sync::Mutex<int> mutex_poisoned(5);
  (void)vela::std::panic::catch_unwind([&] {
    auto g = mutex_poisoned.lock();
    vela::panic("poisoning the mutex");
  });

  // Network addresses.
  net::IpAddr ip4 = net::Ipv4Addr(192, 168, 0, 1);
  net::IpAddr ip6 = net::Ipv6Addr(0x2001, 0xdb8, 0, 0, 0, 0, 0, 1);
  net::IpAddr ip6_mapped = net::Ipv4Addr(10, 0, 0, 1).to_ipv6_mapped();
  net::SocketAddr sock4 = net::SocketAddrV4(net::Ipv4Addr(127, 0, 0, 1), 8080);
  net::SocketAddr sock6 = net::SocketAddrV6(net::Ipv6Addr(0xfe80, 0, 0, 0, 0, 0, 0, 1), 443, 0, 3);

  // Descriptors at fixed numbers, whatever the program inherited.
  int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ::dup3(sock, 40, O_CLOEXEC);
  ::dup3(sock, 41, O_CLOEXEC);
  ::dup3(sock, 42, O_CLOEXEC);
  ::close(sock);
  vela::std::net::TcpListener listener = vela::std::net::TcpListener::from_raw_fd(40);
  vela::std::os::fd::OwnedFd owned_fd = vela::std::os::fd::OwnedFd::from_raw_fd(41);
  vela::std::os::fd::BorrowedFd borrowed_fd = owned_fd.as_fd();
  vela::std::fs::File file = vela::std::fs::File::from(vela::std::os::fd::OwnedFd::from_raw_fd(42));

  // Processes. Wait statuses, one of each kind the status decodes.
  namespace proc = vela::std::process;
  proc::ExitStatus status_ok = proc::ExitStatus::from_raw(0);
  proc::ExitStatus status_code = proc::ExitStatus::from_raw(3 << 8);
  proc::ExitStatus status_killed = proc::ExitStatus::from_raw(9);
  proc::ExitStatus status_core = proc::ExitStatus::from_raw(11 | 0x80);
  proc::ExitStatus status_stopped = proc::ExitStatus::from_raw(0x137F);
  proc::ExitStatus status_continued = proc::ExitStatus::from_raw(0xFFFF);
  proc::ExitStatus status_odd = proc::ExitStatus::from_raw(0xFF);
  Result<vela::Unit, proc::ExitStatusError> status_error = status_code.exit_ok();
  proc::ExitCode exit_code = proc::ExitCode(42);
  // Commands: one with a directory and environment changes, one that starts from an empty
  // environment with another argument 0 and bytes that are not text.
  proc::Command command("ls");
  command.arg("-l").arg("a b").current_dir("/tmp").env("A", "1").env_remove("B").env("Q", "it's");
  proc::Command command_odd("/bin/prog");
  Vec<vela::u8> odd_arg = {'x', 0xff, '"'};
  command_odd.env_clear().arg0("tool").arg(
      vela::std::ffi::OsStr::from_encoded_bytes_unchecked(odd_arg.as_slice()));
  // A child handle on a made-up pid with its pidfd and two pipe ends at fixed numbers; it is
  // never waited for or signalled.
  int pipe_sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  for (int fd : {43, 44, 45}) ::dup3(pipe_sock, fd, O_CLOEXEC);
  ::close(pipe_sock);
  using vela::std::sys::fd::unix::FileDesc;
  proc::Child child(vela::std::sys::process::unix::Process(4242, 45),
                    Option<proc::ChildStdin>(proc::ChildStdin(FileDesc::from_raw_fd(43))),
                    Option<proc::ChildStdout>(proc::ChildStdout(FileDesc::from_raw_fd(44))),
                    vela::None);
  proc::Output output{proc::ExitStatus::from_raw(1 << 8), Vec<vela::u8>{'h', 'i', '\n'},
                      Vec<vela::u8>{0xff, '\n'}};

  // Threads: the main thread's handle and a named one made without spawning.
  vela::std::thread::Thread main_thread = vela::thread::current();
  vela::std::thread::ThreadId main_id = main_thread.id();
  vela::std::thread::Thread worker = vela::std::thread::Thread::new_(
      vela::std::thread::ThreadId::from_u64(77), Option<String>(String::from("worker")));

  const void* values[] = {&str,
                          &string,
                          &string_empty,
                          &string_invalid,
                          &str_quotes,
                          &string_long,
                          &slice,
                          &mut_slice,
                          &vec,
                          &vec_empty,
                          &vec_big,
                          &vec_strings,
                          &btree_map,
                          &btree_small,
                          &btree_empty,
                          &btree_set,
                          &hash_map,
                          &hash_default,
                          &hash_empty,
                          &hash_set,
                          &some,
                          &none,
                          &ok,
                          &err,
                          &nested_ok,
                          &nested_err,
                          &unit_ok,
                          &unit_err,
                          &boxed,
                          &any_str,
                          &any_int,
                          &arc,
                          &arc_clone,
                          &fn_ref,
                          &box_fn,
                          &box_fn_once,
                          &box_fn_empty,
                          &location,
                          &formatter,
                          &formatter_plain,
                          &options,
                          &duration,
                          &duration_micros,
                          &duration_zero,
                          &error_os,
                          &error_simple,
                          &error_message,
                          &error_custom,
                          &os_string,
                          &path_buf,
                          &path,
                          &mutex_free,
                          &mutex_held,
                          &held,
                          &rwlock_read,
                          &reader1,
                          &reader2,
                          &rwlock_write,
                          &writer,
                          &mutex_poisoned,
                          &ip4,
                          &ip6,
                          &ip6_mapped,
                          &sock4,
                          &sock6,
                          &listener,
                          &owned_fd,
                          &borrowed_fd,
                          &file,
                          &status_ok,
                          &status_code,
                          &status_killed,
                          &status_core,
                          &status_stopped,
                          &status_continued,
                          &status_odd,
                          &status_error,
                          &exit_code,
                          &command,
                          &command_odd,
                          &child,
                          &output,
                          &main_thread,
                          &main_id,
                          &worker};
  inspect(values);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return vela::std::rt::lang_start(run, argc, argv);
}
