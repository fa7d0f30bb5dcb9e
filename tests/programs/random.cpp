// Drives the random source through one scenario per process, so that each starts from the
// process-wide state of a fresh program (getrandom usable, the insecure flag usable, the pool
// not yet seen ready, /dev/urandom not open). With the fault shim preloaded, the scenario sets
// plans for getrandom, open, poll and read and prints the shim's trace of those calls; the
// seccomp scenarios forbid getrandom in the kernel itself.
//
//   LD_PRELOAD=libvela_fault.so tp_random SCENARIO
//   tp_random seccomp_plain
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "vela/std/hash/random.h"
#include "vela/std/panic/catch_unwind.h"
#include "vela/std/panicking/payloads.h"
#include "vela/std/random/default_random_source.h"
#include "vela/std/sys/random/linux.h"

namespace {

namespace rnd = vela::std::sys::random::linux;
using vela::u64;
using vela::u8;

int (*fault_plan)(const char*);
size_t (*fault_trace)(char*, size_t);

void plan(const char* plan_text) {
  if (fault_plan == nullptr) {
    printf("the fault shim is not loaded\n");
    exit(2);
  }
  if (fault_plan(plan_text) != 0) {
    printf("bad plan %s\n", plan_text);
    exit(3);
  }
}

// What the shim saw since the plans were set, printed as it is.
void print_trace() {
  static char buf[16384];
  fault_trace(buf, sizeof buf);
  printf("%s", buf);
}

// Every call the random source makes is traced (and passes unless a plan says otherwise).
constexpr const char* TRACE_ALL = "getrandom=pass;open=pass;poll=pass;read=pass";

void insecure(size_t n) {
  u8 buf[64];
  rnd::fill_bytes(vela::MutSlice<u8>(buf, n), true);
}
void secure(size_t n) {
  u8 buf[64];
  vela::random_bytes(vela::MutSlice<u8>(buf, n));
}
// A RandomState made on a thread of its own, which draws that thread's keys.
void keys_on_new_thread() {
  std::thread([] { (void)vela::std::hash::RandomState::new_(); }).join();
}

// The panic message of `f`, or "no panic".
template <class F>
std::string panic_of(F f) {
  auto r = vela::std::panic::catch_unwind(f);
  if (r.is_ok()) return "no panic";
  vela::Str s = vela::std::panicking::payload_as_str(vela::core::panic::AnyRef::of_box(r.error()));
  return std::string(s.data(), s.len());
}

void zero_length() {
  plan(TRACE_ALL);
  rnd::fill_bytes(vela::MutSlice<u8>(), true);
  rnd::fill_bytes(vela::MutSlice<u8>(), false);
  vela::random_bytes(vela::MutSlice<u8>());
  printf("after empty requests:\n");
  print_trace();
  secure(1);
  printf("after one byte:\n");
  print_trace();
}

// Forbidden getrandom: the first request learns it, every later one goes to the device.
void eperm() {
  plan("getrandom=eperm;open=pass;poll=pass;read=pass");
  u64 first = rnd::hashmap_random_keys()._0;
  u64 second = rnd::hashmap_random_keys()._0;
  secure(32);
  secure(8);
  keys_on_new_thread();
  print_trace();
  printf("keys differ: %s\n", first != second ? "yes" : "no");
}

// No GRND_INSECURE (EINVAL), then the pool not ready (EAGAIN): the device, without polling;
// later insecure requests use GRND_NONBLOCK, secure ones still getrandom.
void einval_eagain() {
  plan("getrandom=einval,eagain;open=pass;poll=pass;read=pass");
  insecure(16);
  insecure(16);
  secure(16);
  print_trace();
}

// No getrandom (ENOSYS) in secure mode: poll /dev/random (retrying EINTR) until the pool is
// ready, then read /dev/urandom; once ready, never poll again.
void secure_poll() {
  plan("getrandom=enosys;poll=eintr;open=pass;read=pass");
  secure(24);
  secure(24);
  insecure(8);
  print_trace();
}

// EINTR retries and short counts, from getrandom and from the device.
void retries() {
  plan("getrandom=eintr,short:5,eintr;open=pass;poll=pass;read=pass");
  insecure(16);
  plan("getrandom=eperm;read=short:3,eintr,short:4");
  insecure(16);
  print_trace();
}

// The raw system call is what an old C library gets; the shim reaches it too.
void syscall_path() {
  plan("getrandom=einval,short:3");
  u8 buf[8];
  auto r1 = rnd::getrandom_syscall(vela::MutSlice<u8>(buf, 8), 0);
  auto r2 = rnd::getrandom_syscall(vela::MutSlice<u8>(buf, 8), rnd::GRND_NONBLOCK);
  auto r3 = rnd::getrandom_syscall(vela::MutSlice<u8>(buf, 8), rnd::GRND_NONBLOCK);
  print_trace();
  printf("results: %s, %zu, %zu\n",
         r1.is_err() && r1.error().raw_os_error().is_some() && *r1.error().raw_os_error() == EINVAL
             ? "EINVAL"
             : "?",
         r2.is_ok() ? *r2 : 0, r3.is_ok() ? *r3 : 0);
}

// One RandomState after another: the kernel is asked once per thread.
void keys_per_thread() {
  plan("getrandom=pass");
  for (int i = 0; i < 3; ++i) (void)vela::std::hash::RandomState::new_();
  std::thread([] {
    for (int i = 0; i < 2; ++i) (void)vela::std::hash::RandomState::new_();
  }).join();
  print_trace();
}

// The failures that leave no way to the bytes, each a panic with its message; a failed open
// of /dev/urandom leaves the next request free to try again.
void panics(const char* which) {
  std::string msg;
  if (strcmp(which, "getrandom_eio") == 0) {
    plan("getrandom=eio");
    msg = panic_of([] { secure(8); });
  } else if (strcmp(which, "getrandom_eagain_secure") == 0) {
    plan("getrandom=eagain");
    msg = panic_of([] { secure(8); });
  } else if (strcmp(which, "getrandom_einval_nonblock") == 0) {
    plan("getrandom=einval,einval");
    msg = panic_of([] { insecure(8); });
  } else if (strcmp(which, "getrandom_zero") == 0) {
    plan("getrandom=short:0");
    msg = panic_of([] { insecure(8); });
  } else if (strcmp(which, "urandom_open") == 0) {
    plan("getrandom=eperm;open=enoent");
    msg = panic_of([] { insecure(8); });
    msg += "; then " + panic_of([] { insecure(8); });
  } else if (strcmp(which, "urandom_eof") == 0) {
    plan("getrandom=eperm;read=short:0");
    msg = panic_of([] { insecure(8); });
  } else if (strcmp(which, "urandom_eio") == 0) {
    plan("getrandom=eperm;read=eio");
    msg = panic_of([] { insecure(8); });
  } else if (strcmp(which, "random_open") == 0) {
    plan("getrandom=enosys;open=eacces");
    msg = panic_of([] { secure(8); });
  } else if (strcmp(which, "poll_revents") == 0) {
    plan("getrandom=enosys;poll=short:8");  // POLLERR
    msg = panic_of([] { secure(8); });
  } else if (strcmp(which, "poll_eio") == 0) {
    plan("getrandom=enosys;poll=eio");
    msg = panic_of([] { secure(8); });
  } else {
    printf("unknown panic case %s\n", which);
    exit(2);
  }
  printf("%s\n", msg.c_str());
}

// Makes getrandom fail with EPERM in the kernel for this process and its threads: a filter
// that answers EPERM for that one call (on this architecture) and allows everything else.
bool forbid_getrandom() {
  struct sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_getrandom, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  struct sock_fprog prog = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
  if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) != 0) return false;
  // The filter is in force: the call itself is refused.
  char b;
  return syscall(SYS_getrandom, &b, 1, 0) == -1 && errno == EPERM;
}

// How many of this process's descriptors are open on `path`.
int descriptors_on(const char* path) {
  int count = 0;
  DIR* d = opendir("/proc/self/fd");
  if (d == nullptr) return -1;
  while (struct dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    char link[300], target[256];
    snprintf(link, sizeof link, "/proc/self/fd/%s", e->d_name);
    ssize_t n = readlink(link, target, sizeof target - 1);
    if (n < 0) continue;
    target[n] = '\0';
    if (strcmp(target, path) == 0) ++count;
  }
  closedir(d);
  return count;
}

// The requests of `eperm`, with getrandom refused by the kernel.
void seccomp(bool traced) {
  if (!forbid_getrandom()) {
    printf("seccomp unavailable\n");
    return;
  }
  if (traced) plan(TRACE_ALL);
  auto [a0, a1] = rnd::hashmap_random_keys();
  auto [b0, b1] = rnd::hashmap_random_keys();
  u8 key[32] = {};
  vela::random_bytes(key);
  keys_on_new_thread();
  if (traced) print_trace();
  bool zero = true;
  for (u8 x : key) zero = zero && x == 0;
  printf("keys differ: %s, secure bytes: %s, /dev/urandom descriptors: %d\n",
         a0 != b0 && a1 != b1 ? "yes" : "no", zero ? "all zero" : "filled",
         descriptors_on("/dev/urandom"));
}

}  // namespace

int main(int argc, char** argv) {
  fault_plan = reinterpret_cast<int (*)(const char*)>(dlsym(RTLD_DEFAULT, "vela_fault_plan"));
  fault_trace =
      reinterpret_cast<size_t (*)(char*, size_t)>(dlsym(RTLD_DEFAULT, "vela_fault_trace"));
  if (argc < 2) {
    printf("usage: tp_random SCENARIO [CASE]\n");
    return 2;
  }
  const std::string s = argv[1];
  if (s == "zero_length") {
    zero_length();
  } else if (s == "eperm") {
    eperm();
  } else if (s == "einval_eagain") {
    einval_eagain();
  } else if (s == "secure_poll") {
    secure_poll();
  } else if (s == "retries") {
    retries();
  } else if (s == "syscall_path") {
    syscall_path();
  } else if (s == "keys_per_thread") {
    keys_per_thread();
  } else if (s == "panic" && argc == 3) {
    panics(argv[2]);
  } else if (s == "seccomp") {
    seccomp(true);
  } else if (s == "seccomp_plain") {
    seccomp(false);
  } else {
    printf("unknown scenario %s\n", argv[1]);
    return 2;
  }
  return 0;
}
