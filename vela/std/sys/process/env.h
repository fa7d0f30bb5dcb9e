// CommandEnv: the environment changes a command asks for, and the child environment they
// make.
//
// The changes are an ordered map from name to value: a value sets the variable, none removes
// it from the inherited environment. Clearing starts the child from nothing, so after a clear a
// removal simply deletes the name from the map. Whether PATH was touched is remembered
// (`saw_path`) because a changed PATH decides how a bare program name is looked up; the name
// is compared exactly, so "Path" is an ordinary variable.
#pragma once

#include "vela/alloc/collections/btree/map.h"
#include "vela/core/fmt/formatter.h"
#include "vela/core/option/option.h"
#include "vela/core/str/iter_cursor.h"
#include "vela/std/ffi/os_str.h"
#include "vela/types.h"

namespace vela::std::sys::process {

using EnvMap = ::vela::alloc::collections::btree_map::BTreeMap<ffi::OsString, ffi::OsString>;

// One explicit change: a name and its new value, or none for a removal.
struct CommandEnvEntry {
  ffi::OsStr key;
  Option<ffi::OsStr> value;
};

class CommandEnv;

// The explicit changes in name order.
class CommandEnvs : public core::str::iter::RangeFor<CommandEnvs> {
  using Map = ::vela::alloc::collections::btree_map::BTreeMap<ffi::OsString, Option<ffi::OsString>>;

 public:
  explicit CommandEnvs(typename Map::Iter it, usize len) : it_(it), len_(len) {}
  Option<CommandEnvEntry> next();
  Option<CommandEnvEntry> next_back();
  usize len() const { return len_; }
  bool is_empty() const { return len_ == 0; }

 private:
  typename Map::Iter it_;
  usize len_;
};

class CommandEnv {
 public:
  using Map = ::vela::alloc::collections::btree_map::BTreeMap<ffi::OsString, Option<ffi::OsString>>;

  CommandEnv() = default;
  CommandEnv(CommandEnv&&) noexcept = default;
  CommandEnv& operator=(CommandEnv&&) noexcept = default;

  // The child sees `key` = `value`.
  void set(ffi::OsStr key, ffi::OsStr value);
  // The child does not see `key`.
  void remove(ffi::OsStr key);
  // The child starts from an empty environment; earlier changes are forgotten.
  void clear();

  bool does_clear() const { return clear_; }
  bool saw_path() const { return saw_path_; }
  // Whether the child's PATH may differ from the parent's.
  bool have_changed_path() const { return saw_path_ || clear_; }
  // Whether the child simply inherits the parent's environment.
  bool is_unchanged() const { return !clear_ && vars_.is_empty(); }
  const Map& vars() const { return vars_; }
  CommandEnvs iter() const { return CommandEnvs(vars_.iter(), vars_.len()); }

  // The child's whole environment in name order, or none when it inherits the parent's
  // unchanged. The parent's part is a snapshot taken under the environment lock.
  Option<EnvMap> capture_if_changed() const;

 private:
  void maybe_saw_path(ffi::OsStr key);

  bool clear_ = false;
  bool saw_path_ = false;
  Map vars_;
};

}  // namespace vela::std::sys::process

namespace vela::core::fmt {
// CommandEnv { clear: false, vars: {"A": Some("1"), "B": None} }
template <>
struct Debug<::vela::std::sys::process::CommandEnv> {
  static Result fmt(const ::vela::std::sys::process::CommandEnv& e, Formatter& f);
};
}  // namespace vela::core::fmt
