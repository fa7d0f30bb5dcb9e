// Command: a program to run and everything about how it runs (arguments, environment
// changes, directories, standard streams, user and group, process group, session, closures
// run before the program is loaded, a pidfd request), and the two ways of starting it.
//
// Strings are kept as C strings from the start, so a spawn hands them to the C library as
// they are. A string holding a NUL byte cannot be one: it is kept as the text
// "<string-with-nul>" and `saw_nul` is set, and the error (InvalidInput, "nul byte found in
// provided data") comes from the next spawn or exec, before anything is started.
//
// Spawning prefers posix_spawnp (or pidfd_spawnp for a pidfd), which does not copy the
// parent's address space, and falls back to fork and execvp when the command needs what that
// interface cannot express: a user, group or supplementary groups, a root directory, closures
// to run in the child, a bare program name with a changed PATH (posix_spawnp would search the
// parent's PATH), a working directory without the C library's chdir action, a C library older
// than 2.24, or a pidfd that only the fork path can give. In the fork path the child reports a
// failure to start over a close-on-exec socket (8 bytes: the error number, big-endian, then
// "NOEX"), so spawn returns execvp's own error rather than a child that exits.
//
// The environment lock is held for reading across the spawn call and the fork, so no writer
// changes the C environment while it is copied. The command itself is not changed by
// spawning and may be spawned again.
#pragma once

#include "vela/alloc/boxed/box_fn.h"
#include "vela/alloc/ffi/c_str.h"
#include "vela/alloc/vec/vec.h"
#include "vela/core/ffi/c_str.h"
#include "vela/core/fmt/formatter.h"
#include "vela/core/option/option.h"
#include "vela/core/str/iter_cursor.h"
#include "vela/std/ffi/os_str.h"
#include "vela/std/io/error.h"
#include "vela/std/path/path.h"
#include "vela/std/sys/process/env.h"
#include "vela/std/sys/process/unix/cstring_array.h"
#include "vela/std/sys/process/unix/process.h"
#include "vela/std/sys/process/unix/stdio.h"
#include "vela/types.h"

#ifdef unix
#undef unix
#endif

namespace vela::std::sys::process::unix {

using ::vela::alloc::ffi::CString;

// How the program names its file: no '/' (searched in PATH), a '/' inside (relative to the
// working directory) or a leading '/'. An empty name is a PathLookup.
enum class ProgramKind : u8 { PathLookup, Relative, Absolute };
ProgramKind program_kind_of(Slice<u8> program);

// The closure type of pre_exec: runs in the child after fork, before execvp.
using PreExec = ::vela::alloc::boxed::BoxFn<io::Result<Unit>()>;

// The arguments after the program's own name, as OsStr.
class CommandArgs : public core::str::iter::RangeFor<CommandArgs> {
 public:
  CommandArgs(const CStringArray* args, usize front, usize back)
      : args_(args), front_(front), back_(back) {}
  Option<ffi::OsStr> next();
  Option<ffi::OsStr> next_back();
  usize len() const { return back_ - front_; }
  bool is_empty() const { return front_ == back_; }

 private:
  const CStringArray* args_;
  usize front_;
  usize back_;
};

// A started child and the parent's ends of its pipes.
struct Spawned {
  Process process;
  StdioPipes pipes;
};

// The streams of one spawn: the parent's pipe ends and what the child gets.
struct SetupIo {
  StdioPipes ours;
  ChildPipes theirs;
};

class Command {
 public:
  explicit Command(ffi::OsStr program);
  Command(Command&&) noexcept = default;
  Command& operator=(Command&&) = delete;
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  void arg(ffi::OsStr arg);
  // Replaces the program's own name (argument 0), which starts as the program.
  void set_arg_0(ffi::OsStr arg);
  CommandEnv& env_mut() { return env_; }
  const CommandEnv& env() const { return env_; }
  void cwd(ffi::OsStr dir);
  void stdin(Stdio s) { stdin_.emplace(static_cast<Stdio&&>(s)); }
  void stdout(Stdio s) { stdout_.emplace(static_cast<Stdio&&>(s)); }
  void stderr(Stdio s) { stderr_.emplace(static_cast<Stdio&&>(s)); }
  void uid(u32 id) { uid_ = Option<u32>(id); }
  void gid(u32 id) { gid_ = Option<u32>(id); }
  void groups(Slice<u32> groups);
  // 0 puts the child in a new group whose id is its pid.
  void pgroup(i32 pgroup) { pgroup_ = Option<i32>(pgroup); }
  void setsid(bool on) { setsid_ = on; }
  // Also sets the working directory to "/" when none is set, so the child does not keep a
  // directory outside the new root.
  void chroot(ffi::OsStr dir);
  void pre_exec(PreExec f) { closures_.push(static_cast<PreExec&&>(f)); }
  void create_pidfd(bool on) { create_pidfd_ = on; }

  ffi::OsStr get_program() const;
  CommandArgs get_args() const { return CommandArgs(&args_, 1, args_.len()); }
  CommandEnvs get_envs() const { return env_.iter(); }
  Option<path::Path> get_current_dir() const;
  core::ffi::CStr get_program_cstr() const { return program_.as_c_str(); }
  const CStringArray& get_argv() const { return args_; }
  ProgramKind get_program_kind() const { return program_kind_; }
  const Option<CString>& get_cwd() const { return cwd_; }
  const Option<CString>& get_chroot() const { return chroot_; }
  Option<u32> get_uid() const { return uid_; }
  Option<u32> get_gid() const { return gid_; }
  const Option<::vela::alloc::vec::Vec<u32>>& get_groups() const { return groups_; }
  Option<i32> get_pgroup() const { return pgroup_; }
  bool get_setsid() const { return setsid_; }
  bool get_create_pidfd() const { return create_pidfd_; }
  bool saw_nul() const { return saw_nul_; }
  const Option<Stdio>& get_stdin() const { return stdin_; }
  const Option<Stdio>& get_stdout() const { return stdout_; }
  const Option<Stdio>& get_stderr() const { return stderr_; }

  // Starts the child. A stream the command does not set takes `default_`, except stdin,
  // which takes Null when `needs_stdin` is false.
  io::Result<Spawned> spawn(const Stdio& default_, bool needs_stdin);
  // Replaces the calling process with the program, after the same set-up a child gets;
  // returns only the error that stopped it. Streams default to Inherit.
  io::Error exec();

  // The streams of one spawn; on an error the descriptors made so far are closed.
  io::Result<SetupIo> setup_io(const Stdio& default_, bool needs_stdin) const;
  // The child's environment as an envp vector, or none when it inherits the parent's.
  // Entries holding a NUL byte are left out and set `saw_nul`.
  Option<CStringArray> capture_env();

 private:
  CString to_cstring(ffi::OsStr s);
  // The spawn interface; none when the command needs the fork path.
  io::Result<Option<Process>> posix_spawn(const ChildPipes& stdio,
                                          const Option<CStringArray>& envp);
  io::Result<Spawned> fork_exec(SetupIo& io, const Option<CStringArray>& envp);
  // The child's set-up and execvp, in the calling process; returns only on failure.
  io::Error do_exec(const ChildPipes& stdio, const Option<CStringArray>& envp);

  CString program_;
  CStringArray args_;
  CommandEnv env_;
  ProgramKind program_kind_;
  Option<CString> cwd_;
  Option<CString> chroot_;
  Option<u32> uid_;
  Option<u32> gid_;
  bool saw_nul_ = false;
  ::vela::alloc::vec::Vec<PreExec> closures_;
  Option<::vela::alloc::vec::Vec<u32>> groups_;
  Option<Stdio> stdin_;
  Option<Stdio> stdout_;
  Option<Stdio> stderr_;
  bool create_pidfd_ = false;
  Option<i32> pgroup_;
  bool setsid_ = false;
};

}  // namespace vela::std::sys::process::unix

namespace vela::core::fmt {
// The shell-like line, cd "/tmp" && env -u B A="1" "ls" "-l"; with {:#?} the struct form
// Command { program: "ls", args: ["ls", "-l"], ..., create_pidfd: false }.
template <>
struct Debug<::vela::std::sys::process::unix::Command> {
  static Result fmt(const ::vela::std::sys::process::unix::Command& c, Formatter& f);
};
}  // namespace vela::core::fmt
