/*
 * Gathers a command's settings, turns them into what one start needs, and prints the command for
 * debugging. The program, arguments and directories pass through to_cstring(), which swaps a
 * string holding a NUL for a placeholder and raises a flag, so the setters have no error to
 * return. setup_io() and capture_env() then build the streams and the envp vector without using up
 * the stored settings. The Debug code works from the public getters and writes either a shell-like
 * line or a struct.
 */
#include "vela/std/sys/process/unix/command.h"

#include <cstring>
#include <utility>

#include "vela/alloc/string/string.h"
#include "vela/core/fmt/builders.h"
#include "vela/core/fmt/front_end.h"
#include "vela/core/slice/debug.h"

namespace vela::std::sys::process::unix {

using ffi::OsStr;
using ::vela::alloc::vec::Vec;

namespace {

constexpr Str NUL_PLACEHOLDER = "<string-with-nul>";

// A text the caller knows to hold no NUL.
CString cstring_of(Str s) {
  return CString::from_vec_unchecked(Vec<u8>::from_slice(s.as_bytes()));
}

OsStr os_str_of(core::ffi::CStr s) {
  return OsStr::from_encoded_bytes_unchecked(s.to_bytes());
}

}  // namespace

// "/bin/ls" is Absolute, "./ls" and "bin/ls" are Relative, and "ls" is a PathLookup.
ProgramKind program_kind_of(Slice<u8> program) {
  if (!program.is_empty() && program[0] == '/') return ProgramKind::Absolute;
  if (!program.is_empty() && ::std::memchr(program.data(), '/', program.len()) != nullptr)
    return ProgramKind::Relative;
  return ProgramKind::PathLookup;
}

// front_ and back_ bound a half-open range that shrinks from both ends, so mixing next() and
// next_back() gives each argument once. For an argv of three strings get_args() starts it at 1 to
// 3, which skips argument 0.
Option<OsStr> CommandArgs::next() {
  if (front_ == back_) return None;
  return Option<OsStr>(os_str_of((*args_)[front_++]));
}

Option<OsStr> CommandArgs::next_back() {
  if (front_ == back_) return None;
  return Option<OsStr>(os_str_of((*args_)[--back_]));
}

CString Command::to_cstring(OsStr s) {
  auto c = CString::new_(s.as_encoded_bytes());
  if (c.is_ok()) return ::std::move(*c);
  saw_nul_ = true;
  return cstring_of(NUL_PLACEHOLDER);
}

Command::Command(OsStr program)
    : args_(CStringArray::with_capacity(1)),
      program_kind_(program_kind_of(program.as_encoded_bytes())) {
  // In the body: to_cstring may set saw_nul_, which must be initialised first.
  program_ = to_cstring(program);
  // Argument 0 is a separate copy, so set_arg_0() can change the name the program sees while
  // program_ still names the file to run.
  args_.push(program_.clone());
}

void Command::arg(OsStr arg) {
  args_.push(to_cstring(arg));
}

void Command::set_arg_0(OsStr arg) {
  args_.set(0, to_cstring(arg));
}

void Command::cwd(OsStr dir) {
  cwd_ = Option<CString>(to_cstring(dir));
}

void Command::chroot(OsStr dir) {
  chroot_ = Option<CString>(to_cstring(dir));
  // Only a missing directory is filled in, so an earlier cwd() is kept and a later one replaces
  // the "/".
  if (cwd_.is_none()) cwd_ = Option<CString>(cstring_of("/"));
}

void Command::groups(Slice<u32> groups) {
  groups_ = Option<Vec<u32>>(Vec<u32>::from_slice(groups));
}

OsStr Command::get_program() const {
  return os_str_of(program_.as_c_str());
}

Option<path::Path> Command::get_current_dir() const {
  if (cwd_.is_none()) return None;
  return Option<path::Path>(path::Path(os_str_of(cwd_->as_c_str())));
}

io::Result<SetupIo> Command::setup_io(const Stdio& default_, bool needs_stdin) const {
  // A named object, because the reference chosen for stdin may bind to it and is used further
  // down.
  const Stdio null_stdio = Stdio::null();
  const Stdio& in = stdin_.is_some() ? *stdin_ : (needs_stdin ? default_ : null_stdio);
  const Stdio& out = stdout_.is_some() ? *stdout_ : default_;
  const Stdio& err = stderr_.is_some() ? *stderr_ : default_;
  // Each pair owns what it made, so an error below closes the earlier streams' descriptors.
  io::Result<ChildPair> i = in.to_child_stdio(true);
  VELA_IO_TRY(i);
  io::Result<ChildPair> o = out.to_child_stdio(false);
  VELA_IO_TRY(o);
  io::Result<ChildPair> e = err.to_child_stdio(false);
  VELA_IO_TRY(e);
  return Ok(
      SetupIo{StdioPipes{::std::move(i->ours), ::std::move(o->ours), ::std::move(e->ours)},
              ChildPipes{::std::move(i->child), ::std::move(o->child), ::std::move(e->child)}});
}

Option<CStringArray> Command::capture_env() {
  Option<EnvMap> env = env_.capture_if_changed();
  // No vector at all means inheriting, which differs from the empty vector that a cleared
  // environment gives.
  if (env.is_none()) return None;
  CStringArray envp = CStringArray::with_capacity(env->len());
  for (auto [key, value] : *env) {
    // The two extra bytes are for '=' and the closing NUL: name A with value 12 takes 1 + 2 + 2 =
    // 5.
    Vec<u8> entry = Vec<u8>::with_capacity(key.len() + value.len() + 2);
    entry.extend_from_slice(key.as_encoded_bytes());
    entry.push('=');
    entry.extend_from_slice(value.as_encoded_bytes());
    auto c = CString::new_(::std::move(entry));
    if (c.is_err()) {
      // The entry is dropped but the flag remembers it, so saw_nul() covers the environment only
      // after this call.
      saw_nul_ = true;
      continue;
    }
    envp.push(::std::move(*c));
  }
  return Option<CStringArray>(::std::move(envp));
}

}  // namespace vela::std::sys::process::unix

namespace vela::core::fmt {

using ::vela::std::ffi::OsStr;
using ::vela::std::sys::process::unix::Command;

namespace {

// A variable's name as text, with U+FFFD for bytes that are not UTF-8.
struct LossyName {
  OsStr name;
};

}  // namespace

template <>
struct Display<LossyName> {
  static Result fmt(const LossyName& n, Formatter& f) {
    return f.write_str(n.name.to_string_lossy().as_str());
  }
};

namespace {

Result fmt_alternate(const Command& c, Formatter& f) {
  builders::DebugStruct d = f.debug_struct("Command");
  core::ffi::CStr program = c.get_program_cstr();
  d.field("program", program).field("args", c.get_argv());
  // The optional settings from here on appear only when set, while program, args and create_pidfd
  // are always shown.
  if (!c.env().is_unchanged()) d.field("env", c.env());
  if (c.get_cwd().is_some()) d.field("cwd", *c.get_cwd());
  if (c.get_uid().is_some()) d.field("uid", *c.get_uid());
  if (c.get_gid().is_some()) d.field("gid", *c.get_gid());
  if (c.get_groups().is_some()) d.field("groups", c.get_groups()->as_slice());
  if (c.get_stdin().is_some()) d.field("stdin", *c.get_stdin());
  if (c.get_stdout().is_some()) d.field("stdout", *c.get_stdout());
  if (c.get_stderr().is_some()) d.field("stderr", *c.get_stderr());
  if (c.get_pgroup().is_some()) d.field("pgroup", *c.get_pgroup());
  bool create_pidfd = c.get_create_pidfd();
  d.field("create_pidfd", create_pidfd);
  return d.finish();
}

}  // namespace

Result Debug<Command>::fmt(const Command& c, Formatter& f) {
  if (f.flag_alternate()) return fmt_alternate(c, f);
  if (c.get_cwd().is_some()) VELA_FMT_TRY(vela::write(f, "cd {:?} && ", *c.get_cwd()));
  // A clear empties the map and later removals delete from it, so no "-u" entries can be left to
  // print in this case.
  if (c.env().does_clear()) {
    VELA_FMT_TRY(f.write_str("env -i "));
  } else {
    // Removing a variable needs the env command; setting one can stand before the program.
    bool any_removed = false;
    for (auto e : c.get_envs()) {
      if (e.value.is_some()) continue;
      // Written once, before the first removal: taking out A and B gives "env -u A -u B ".
      if (!any_removed) VELA_FMT_TRY(f.write_str("env "));
      any_removed = true;
      VELA_FMT_TRY(vela::write(f, "-u {} ", LossyName{e.key}));
    }
  }
  for (auto e : c.get_envs()) {
    if (e.value.is_none()) continue;
    VELA_FMT_TRY(vela::write(f, "{}={:?} ", LossyName{e.key}, *e.value));
  }
  const auto& argv = c.get_argv();
  core::ffi::CStr program = c.get_program_cstr();
  core::ffi::CStr arg0 = argv[0];
  // The file is shown in brackets only when argument 0 differs from it: "/bin/sh" run as "sh"
  // prints ["/bin/sh"] "sh".
  if (!(program == arg0)) VELA_FMT_TRY(vela::write(f, "[{:?}] ", program));
  VELA_FMT_TRY(vela::write(f, "{:?}", arg0));
  for (usize i = 1; i < argv.len(); ++i) {
    core::ffi::CStr a = argv[i];
    VELA_FMT_TRY(vela::write(f, " {:?}", a));
  }
  return ok();
}

}  // namespace vela::core::fmt
