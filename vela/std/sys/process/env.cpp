/*
 * Records changes to an environment in a map and, on request, lays them over a copy of the
 * parent's variables to give the child's full set. The iterators lend views of the stored names
 * and values from either end, and count down what remains as they go.
 */
#include "vela/std/sys/process/env.h"

#include <utility>

#include "vela/core/fmt/builders.h"
#include "vela/core/option/option_fmt.h"
#include "vela/std/sys/env/unix.h"

namespace vela::std::sys::process {

using ffi::OsStr;
using ffi::OsString;

namespace {

Option<CommandEnvEntry> entry_of(const auto& ref) {
  Option<OsStr> value;
  if (ref.value.is_some()) value = Option<OsStr>(ref.value->as_os_str());
  return CommandEnvEntry{ref.key.as_os_str(), value};
}

}  // namespace

Option<CommandEnvEntry> CommandEnvs::next() {
  auto r = it_.next();
  if (r.is_none()) return None;
  --len_;
  return entry_of(*r);
}

Option<CommandEnvEntry> CommandEnvs::next_back() {
  auto r = it_.next_back();
  if (r.is_none()) return None;
  --len_;
  return entry_of(*r);
}

void CommandEnv::maybe_saw_path(OsStr key) {
  if (!saw_path_ && key == OsStr("PATH")) saw_path_ = true;
}

void CommandEnv::set(OsStr key, OsStr value) {
  maybe_saw_path(key);
  (void)vars_.insert(OsString::from(key), Option<OsString>(OsString::from(value)));
}

void CommandEnv::remove(OsStr key) {
  maybe_saw_path(key);
  // Without a clear the entry has to stay, valueless, so that capture_if_changed() can take the
  // name out of the inherited set.
  if (clear_)
    (void)vars_.remove(key);
  else
    (void)vars_.insert(OsString::from(key), Option<OsString>());
}

void CommandEnv::clear() {
  clear_ = true;
  // saw_path_ is left as it was; have_changed_path() is true after a clear in either case.
  vars_.clear();
}

Option<EnvMap> CommandEnv::capture_if_changed() const {
  if (is_unchanged()) return None;
  EnvMap result;
  if (!clear_) {
    for (env::unix::EnvEntry& e : env::unix::env())
      (void)result.insert(::std::move(e.key), ::std::move(e.value));
  }
  // Applied after the inherited variables so that the changes win: a parent with A=1 and B=2, A
  // set to 9 and B removed, gives just A=9.
  for (auto [key, value] : vars_) {
    if (value.is_some())
      (void)result.insert(key.clone(), value->clone());
    else
      (void)result.remove(key);
  }
  return Option<EnvMap>(::std::move(result));
}

}  // namespace vela::std::sys::process

namespace vela::core::fmt {

Result Debug<::vela::std::sys::process::CommandEnv>::fmt(
    const ::vela::std::sys::process::CommandEnv& e, Formatter& f) {
  bool clear = e.does_clear();
  return f.debug_struct("CommandEnv").field("clear", clear).field("vars", e.vars()).finish();
}

}  // namespace vela::core::fmt
