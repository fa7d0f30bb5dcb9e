// Whole-process file-system scenarios that need a process of their own: a seccomp filter that
// refuses statx, a private mount namespace with a full tmpfs, another user's permissions, or
// the fault shim counting the calls of a copy. argv[1] picks the scenario.
//
//   tp_fs statx_refused ERRNO FILE   statx fails with ERRNO (from a seccomp filter)
//   tp_fs full DIR                   a 64 KiB tmpfs mounted on DIR in a new mount namespace
//   tp_fs exists PATH                fs::exists of PATH
//   tp_fs copy_calls DIR             the kernel-copy calls of fs::copy (under the fault shim)
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

#include "vela/print.h"
#include "vela/std/fs/fs.h"
#include "vela/std/rt/rt.h"

namespace {

namespace fs = vela::std::fs;
namespace io = vela::std::io;
namespace sfs = vela::std::sys::fs::unix;

int argc_ = 0;
char** argv_ = nullptr;

vela::String kind_name(const io::Error& e) {
  return vela::format("{:?}", e.kind());
}

// "ok", or the kind of the error.
template <class T>
vela::String outcome(const io::Result<T>& r) {
  return r.is_err() ? kind_name(r.error()) : vela::String::from("ok");
}

// A filter that makes statx fail with `err` and lets every other call through.
bool refuse_statx(int err) {
  struct sock_filter code[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_statx, 0, 1),
      BPF_STMT(BPF_RET | BPF_K,
               SECCOMP_RET_ERRNO | (static_cast<unsigned>(err) & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  struct sock_fprog prog = {static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) == 0;
}

int statx_refused() {
  int err = atoi(argv_[2]);
  const char* file = argv_[3];
  vela::println("state before: {}", sfs::STATX_SAVED_STATE.load());
  if (!refuse_statx(err)) {
    vela::println("no filter: {}", strerror(errno));
    return 3;
  }
  // The filter is real: statx itself now fails.
  long raw = syscall(SYS_statx, AT_FDCWD, file, 0, 0xfff, nullptr);
  vela::println("raw statx: {} {}", raw, errno == err ? "as filtered" : strerror(errno));
  auto m = fs::metadata(file);
  if (m.is_err()) {
    vela::println("metadata failed: {}", m.error());
    return 1;
  }
  vela::println("metadata: {} bytes, file {}", m->len(), m->is_file());
  vela::println("created: {}", m->created().error());
  vela::println("state after: {}", sfs::STATX_SAVED_STATE.load());
  auto f = fs::File::open(file);
  vela::println("file metadata: {} bytes", f->metadata()->len());
  std::string link = std::string(file) + ".link";
  if (symlink(file, link.c_str()) != 0) return 4;
  vela::println("symlink_metadata: symlink {}", fs::symlink_metadata(link.c_str())->is_symlink());
  std::string dir(file);
  dir = dir.substr(0, dir.rfind('/'));
  auto rd = fs::read_dir(dir.c_str());
  for (io::Result<fs::DirEntry>& e : *rd) {
    if (std::string(reinterpret_cast<const char*>(e->file_name_ref().data()),
                    e->file_name_ref().len()) == link.substr(link.rfind('/') + 1))
      vela::println("entry metadata: symlink {}", e->metadata()->is_symlink());
  }
  vela::println("missing: {}", kind_name(fs::metadata("/nonexistent/x").error()).as_str());
  return 0;
}

int full() {
  std::string dir = argv_[2];
  if (unshare(CLONE_NEWNS) != 0 ||
      mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") != 0) {
    vela::println("skip: {}", strerror(errno));
    return 77;
  }
  std::string big(1 << 20, 'x');
  vela::Slice<vela::u8> data(reinterpret_cast<const vela::u8*>(big.data()), big.size());

  // Whole-file write: an error, never success.
  auto w = fs::write((dir + "/whole").c_str(), data);
  vela::println("write: {}", outcome(w).as_str());
  (void)fs::remove_file((dir + "/whole").c_str());

  // Single writes: what they report written is exactly what the file holds.
  auto f = fs::File::create((dir + "/parts").c_str());
  vela::u64 claimed = 0;
  io::Result<vela::usize> n = vela::Ok(vela::usize{0});
  for (vela::usize at = 0; at < big.size(); at += *n) {
    n = f->write(vela::Slice<vela::u8>(data.data() + at, data.len() - at));
    if (n.is_err()) break;
    claimed += *n;
  }
  vela::println("write loop: {}", outcome(n).as_str());
  vela::println("claimed == on disk: {}", claimed == f->metadata()->len());
  vela::println("claimed < total: {}", claimed < big.size());
  auto all = f->write_all(data);
  vela::println("write_all: {}", outcome(all).as_str());
  (void)fs::remove_file((dir + "/parts").c_str());

  // A copy from outside the full file system.
  std::string src = dir + ".src";
  if (fs::write(src.c_str(), data).is_err()) return 5;
  auto c = fs::copy(src.c_str(), (dir + "/copy").c_str());
  vela::println("copy: {}", outcome(c).as_str());
  (void)fs::remove_file(src.c_str());
  return 0;
}

int exists() {
  auto e = fs::exists(argv_[2]);
  if (e.is_err())
    vela::println("error {} (os error {})", kind_name(e.error()),
                  e.error().raw_os_error().unwrap());
  else
    vela::println("{}", *e);
  return 0;
}

int copy_calls() {
  using Plan = int (*)(const char*);
  using Calls = unsigned long (*)(const char*);
  auto plan = reinterpret_cast<Plan>(dlsym(RTLD_DEFAULT, "vela_fault_plan"));
  auto calls = reinterpret_cast<Calls>(dlsym(RTLD_DEFAULT, "vela_fault_calls"));
  if (plan == nullptr || calls == nullptr) {
    vela::println("no shim");
    return 3;
  }
  std::string dir = argv_[2];
  for (const char* size : {"empty", "small"}) {
    std::string src = dir + "/" + size;
    if (fs::write(src.c_str(), vela::Str(size[0] == 'e' ? "" : "some bytes")).is_err()) return 4;
    plan("copy_file_range=pass;sendfile=pass;read=pass;write=pass");
    auto n = fs::copy(src.c_str(), (dir + "/to").c_str());
    vela::println("{}: {} bytes; copy_file_range {}, sendfile {}, read {}, write {}", size, *n,
                  calls("copy_file_range"), calls("sendfile"), calls("read"), calls("write"));
  }
  return 0;
}

int run() {
  std::string s = argc_ > 1 ? argv_[1] : "";
  if (s == "statx_refused" && argc_ == 4) return statx_refused();
  if (s == "full" && argc_ == 3) return full();
  if (s == "exists" && argc_ == 3) return exists();
  if (s == "copy_calls" && argc_ == 3) return copy_calls();
  vela::println("unknown scenario");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  argc_ = argc;
  argv_ = argv;
  return vela::std::rt::lang_start(run, argc, argv);
}
