#include "vela/std/thread/cgroups.h"

#include <utility>

#include "vela/alloc/string/string.h"
#include "vela/alloc/vec/vec.h"
#include "vela/core/char/methods.h"
#include "vela/core/option/option.h"
#include "vela/core/str/methods.h"
#include "vela/core/str/validations.h"
#include "vela/std/fs/file.h"
#include "vela/std/fs/fs.h"
#include "vela/std/io/buffered/bufreader.h"
#include "vela/std/io/read.h"
#include "vela/std/path/path.h"
#include "vela/std/sys/thread/unix.h"

namespace vela::std::thread::cgroups {

namespace {

using ::vela::alloc::string::String;
using ::vela::alloc::vec::Vec;

// The bytes of `s` split at `sep`, each piece handed to `f`; `f` returns false to stop.
template <class F>
void for_each_piece(Slice<u8> s, u8 sep, F&& f) {
  usize start = 0;
  for (usize i = 0; i <= s.len(); ++i) {
    if (i == s.len() || s[i] == sep) {
      if (!f(Slice<u8>(s.data() + start, i - start))) return;
      start = i + 1;
    }
  }
}

Str trim(Str s) {
  return s.trim_matches([](char32_t c) { return core::char_::methods::is_whitespace(c); });
}

// An unsigned decimal number, or nothing (a word like "max" or a negative -1 imposes nothing).
Option<u64> parse_u64(Slice<u8> bytes) {
  auto text = core::str::from_utf8(bytes);
  if (text.is_err()) return None;
  auto n = trim(*text).parse<u64>();
  if (n.is_err()) return None;
  return *n;
}

bool contains_entry(Str list, Str entry) {
  bool found = false;
  for_each_piece(list.as_bytes(), ',', [&](Slice<u8> name) {
    found = Str::from_utf8_unchecked(name) == entry;
    return !found;
  });
  return found;
}

// `base` joined with `rest` by one separator (no separator for an empty `rest`).
String join(Str base, Str rest) {
  String out = String::from(base);
  if (rest.is_empty()) return out;
  if (out.is_empty() || out.as_bytes()[out.len() - 1] != '/') out.push(U'/');
  out.push_str(rest);
  return out;
}

// Whether `path` is `root` or lies below it, component by component.
bool starts_with_path(Str path, Str root) {
  while (root.len() > 1 && root.byte(root.len() - 1) == '/')
    root = root.unchecked_to(root.len() - 1);
  if (path.len() < root.len() || path.unchecked_to(root.len()) != root) return false;
  return path.len() == root.len() || path.byte(root.len()) == '/' ||
         (root.len() > 0 && root.byte(root.len() - 1) == '/');
}

// The parent directory of `path`, or nothing at the top.
Option<Str> parent(Str path) {
  while (path.len() > 1 && path.byte(path.len() - 1) == '/')
    path = path.unchecked_to(path.len() - 1);
  usize at = path.len();
  while (at > 0 && path.byte(at - 1) != '/') --at;
  if (at == 0) return None;           // a relative path's last component
  if (at == path.len()) return None;  // "/" itself
  usize end = at - 1;
  while (end > 0 && path.byte(end - 1) == '/') --end;
  return end == 0 ? Str("/") : path.unchecked_to(end);
}

bool exists(Str path) {
  auto e = path::Path(path).try_exists();
  return e.is_ok() && *e;
}

// A whole file; nothing when it cannot be opened or read.
Option<Vec<u8>> read_file(Str path) {
  auto content = fs::read(path);
  if (content.is_err()) return None;
  return ::std::move(*content);
}

usize min(usize a, usize b) {
  return a < b ? a : b;
}

enum class Version : u8 { V1, V2 };

struct Membership {
  bool found = false;
  Version version = Version::V2;
  String group;  // without its leading '/'
};

// The chosen line of /proc/self/cgroup: a v1 line of the cpu controller, else the v2 line.
Membership find_membership(Str proc_self_cgroup) {
  Membership chosen;
  Option<Vec<u8>> content = read_file(proc_self_cgroup);
  if (content.is_none()) return chosen;
  for_each_piece(content->as_slice(), '\n', [&](Slice<u8> line) {
    Slice<u8> fields[3];
    usize n = 0;
    usize start = 0;
    for (usize i = 0; i <= line.len() && n < 3; ++i) {
      if (n == 2) {  // the path keeps any further ':'
        fields[n++] = Slice<u8>(line.data() + start, line.len() - start);
        break;
      }
      if (i == line.len() || line[i] == ':') {
        fields[n++] = Slice<u8>(line.data() + start, i - start);
        start = i + 1;
        if (i == line.len()) break;
      }
    }
    if (n < 3) return true;
    Option<Version> version;
    if (fields[1].len() == 0) {
      version = Version::V2;
    } else {
      auto controllers = core::str::from_utf8(fields[1]);
      if (controllers.is_ok() && contains_entry(*controllers, "cpu")) version = Version::V1;
    }
    if (version.is_none()) return true;
    // An explicit cpu controller wins over the unified hierarchy.
    if (*version == Version::V2 && chosen.found && chosen.version == Version::V1) return true;
    Slice<u8> path = fields[2];
    Slice<u8> group = path.len() == 0 ? path : Slice<u8>(path.data() + 1, path.len() - 1);
    auto text = core::str::from_utf8(group);
    if (text.is_err()) return true;
    chosen.found = true;
    chosen.version = *version;
    chosen.group = String::from(*text);
    return true;
  });
  return chosen;
}

usize quota_v2(const Paths& paths, Str group) {
  String dir = join(paths.sys_fs_cgroup, group);
  if (!exists(join(dir.as_str(), "cgroup.controllers").as_str())) return UNLIMITED;

  usize quota = UNLIMITED;
  Option<Str> at = dir.as_str();
  while (at.is_some() && starts_with_path(*at, paths.sys_fs_cgroup)) {
    if (Option<Vec<u8>> content = read_file(join(*at, "cpu.max").as_str()); content.is_some()) {
      Slice<u8> first_line;
      for_each_piece(content->as_slice(), '\n', [&](Slice<u8> line) {
        first_line = line;
        return false;
      });
      Slice<u8> parts[2];
      usize n = 0;
      for_each_piece(first_line, ' ', [&](Slice<u8> part) {
        parts[n++] = part;
        return n < 2;
      });
      if (n == 2) {
        Option<u64> limit = parse_u64(parts[0]);
        Option<u64> period = parse_u64(parts[1]);
        if (limit.is_some() && period.is_some() && *period != 0)
          quota = min(quota, static_cast<usize>(*limit / *period));
      }
    }
    at = parent(*at);
  }
  return quota;
}

// Where a v1 cpu controller is mounted, and the group's directory below it.
struct V1Mount {
  bool found = false;
  String mount;
  String dir;
};

// The v1 cpu controller mount that holds `group`, found through mountinfo: the mount point,
// and joined with it what of the group path lies below the mounted subdirectory.
V1Mount find_mountpoint(Str mountinfo, Str group) {
  V1Mount found;
  auto file = fs::File::open(mountinfo);
  if (file.is_err()) return found;
  io::buffered::bufreader::BufReader<fs::File> lines(::std::move(*file));
  String raw;
  for (;; raw.clear()) {
    auto n = lines.read_line(raw);
    if (n.is_err() || *n == 0) break;
    Str line = trim(raw.as_str());
    Vec<Str> fields;
    for_each_piece(line.as_bytes(), ' ', [&](Slice<u8> f) {
      fields.push(Str::from_utf8_unchecked(f));
      return true;
    });
    if (fields.len() < 7) continue;
    const Str sub_dir = fields[3];
    const Str mount_point = fields[4];
    const Str super_options = fields[fields.len() - 1];
    const Str fs_type = fields[fields.len() - 3];
    if (fs_type != "cgroup" || !contains_entry(super_options, "cpu")) continue;
    // The mounted subdirectory must hold the group; otherwise this is a bind mount of an
    // unrelated part of the hierarchy.
    const Str sub = sub_dir.starts_with("/") ? sub_dir.unchecked_from(1) : sub_dir;
    if (!sub.is_empty() && !starts_with_path(group, sub)) continue;
    Str rest = group.unchecked_from(sub.len());
    while (!rest.is_empty() && rest.byte(0) == '/') rest = rest.unchecked_from(1);
    found.found = true;
    found.mount = String::from(mount_point);
    found.dir = join(mount_point, rest);
    break;
  }
  return found;
}

usize quota_v1_at(Str mount, Str dir) {
  usize quota = UNLIMITED;
  Option<Str> at = dir;
  while (at.is_some() && starts_with_path(*at, mount)) {
    Option<Vec<u8>> q = read_file(join(*at, "cpu.cfs_quota_us").as_str());
    Option<Vec<u8>> p = read_file(join(*at, "cpu.cfs_period_us").as_str());
    if (q.is_some() && p.is_some()) {
      Option<u64> limit = parse_u64(q->as_slice());
      Option<u64> period = parse_u64(p->as_slice());
      if (limit.is_some() && period.is_some() && *period != 0)
        quota = min(quota, static_cast<usize>(*limit / *period));
    }
    at = parent(*at);
  }
  return quota;
}

usize quota_v1(const Paths& paths, Str group) {
  // The standard mount points first, with the group path as it is; then wherever mountinfo
  // says the controller is. Only the first whose group directory exists is walked.
  for (Str controller : {Str("cpu"), Str("cpu,cpuacct")}) {
    String mount = join(paths.sys_fs_cgroup, controller);
    String dir = join(mount.as_str(), group);
    if (exists(dir.as_str())) return quota_v1_at(mount.as_str(), dir.as_str());
  }
  V1Mount found = find_mountpoint(paths.proc_self_mountinfo, group);
  if (!found.found) return UNLIMITED;
  if (!exists(found.dir.as_str())) return UNLIMITED;
  return quota_v1_at(found.mount.as_str(), found.dir.as_str());
}

}  // namespace

usize quota(const Paths& paths) {
  Membership m = find_membership(paths.proc_self_cgroup);
  if (!m.found) return UNLIMITED;
  return m.version == Version::V2 ? quota_v2(paths, m.group.as_str())
                                  : quota_v1(paths, m.group.as_str());
}

namespace {
const io::error::SimpleMessage UNKNOWN_PARALLELISM = io::error::const_error(
    io::ErrorKind::NotFound, "the number of hardware threads is not known for the target platform");
}  // namespace

io::Result<core::num::NonZero<usize>> available_parallelism_with(const Paths& paths) {
  usize limit = quota(paths);
  if (limit == 0) limit = 1;  // a quota below one CPU still lets one thread run
  auto affinity = sys::thread::unix::affinity_cpu_count();
  if (affinity.is_ok()) {
    const usize n = min(*affinity, limit);
    // Some old kernels report an empty mask; the processor count serves then.
    if (n != 0) return Ok(core::num::NonZero<usize>::new_unchecked(n));
  }
  auto online = sys::thread::unix::online_processors();
  if (online.is_err()) return Err(::std::move(online).error());
  if (*online == 0) return Err(io::Error::from_static_message(UNKNOWN_PARALLELISM));
  return Ok(core::num::NonZero<usize>::new_unchecked(min(*online, limit)));
}

}  // namespace vela::std::thread::cgroups
