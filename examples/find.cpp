// find: walks directory trees and prints the paths whose file name matches a glob.
//
//   build/examples/vela_find src -name '*.cpp'
//   build/examples/vela_find . -type d -maxdepth 2
//   build/examples/vela_find /etc -name 'host?' -size      also the total size of the matches
//
// Options: -name GLOB (with *, ?, [abc], [a-z], [!x] and \ to escape; matched against the
// file name's bytes), -type f|d|l|p|s|b|c, -maxdepth N (0: the starting points only), -size
// (after the paths, "N files, M bytes" for the matches). Symbolic links are listed, never
// followed. Entry types come from the directory listing, so walking costs one metadata call
// only where -size asks for a length. A directory that cannot be read is reported on
// standard error and the walk goes on; the status is then 1.
#include "vela/prelude.h"
#include "vela/print.h"
#include "vela/std/env/args.h"
#include "vela/std/fs/fs.h"
#include "vela/std/rt/rt.h"

namespace {

using namespace vela;
namespace fs = vela::std::fs;
namespace io = vela::std::io;
using vela::std::ffi::OsStr;
using vela::std::ffi::OsString;
using vela::std::path::Path;
using vela::std::path::PathBuf;

// Whether `name` matches the whole of `glob`. A "*" remembers where it stood, so a later
// mismatch retries with it taking one more byte: linear in practice, never exponential.
bool glob_match(Slice<u8> glob, Slice<u8> name) {
  usize g = 0, n = 0, star = ~usize{0}, star_n = 0;
  while (n < name.len()) {
    if (g < glob.len()) {
      u8 c = glob[g];
      if (c == '*') {
        star = g++;
        star_n = n;
        continue;
      }
      if (c == '[') {
        // A bracket class; an unclosed "[" is an ordinary byte.
        usize end = g + 1;
        bool negate = end < glob.len() && (glob[end] == '!' || glob[end] == '^');
        if (negate) ++end;
        usize first = end;
        while (end < glob.len() && (glob[end] != ']' || end == first)) ++end;
        if (end < glob.len()) {
          bool in = false;
          for (usize i = first; i < end; ++i) {
            if (i + 2 < end && glob[i + 1] == '-') {
              in = in || (name[n] >= glob[i] && name[n] <= glob[i + 2]);
              i += 2;
            } else {
              in = in || name[n] == glob[i];
            }
          }
          if (in != negate) {
            g = end + 1;
            ++n;
            continue;
          }
        } else if (name[n] == '[') {
          ++g;
          ++n;
          continue;
        }
      } else if (c == '?' || (c == '\\' && g + 1 < glob.len() && glob[g + 1] == name[n]) ||
                 (c != '\\' && c == name[n])) {
        g += c == '\\' ? 2 : 1;
        ++n;
        continue;
      }
    }
    // A mismatch: let the last "*" take one more byte, or fail.
    if (star == ~usize{0}) return false;
    g = star + 1;
    n = ++star_n;
  }
  while (g < glob.len() && glob[g] == '*') ++g;
  return g == glob.len();
}

struct Options {
  bool has_name = false;
  OsString name;
  char type = 0;
  usize max_depth = ~usize{0};
  bool size = false;
};

struct Totals {
  u64 files = 0;
  u64 bytes = 0;
  bool failed = false;
};

char type_letter(const fs::FileType& t) {
  if (t.is_file()) return 'f';
  if (t.is_dir()) return 'd';
  if (t.is_symlink()) return 'l';
  if (t.is_fifo()) return 'p';
  if (t.is_socket()) return 's';
  if (t.is_block_device()) return 'b';
  if (t.is_char_device()) return 'c';
  return '?';
}

void visit(const Path& path, OsStr name, const fs::FileType& type, const Options& opts,
           Totals& totals) {
  if (opts.type != 0 && type_letter(type) != opts.type) return;
  if (opts.has_name && !glob_match(opts.name.as_encoded_bytes(), name.as_encoded_bytes())) return;
  vela::println("{}", path.display());
  if (opts.size) {
    io::Result<fs::Metadata> m = fs::symlink_metadata(path);
    if (m.is_ok()) {
      ++totals.files;
      totals.bytes += m->len();
    }
  }
}

void walk(const Path& dir, usize depth, const Options& opts, Totals& totals) {
  io::Result<fs::ReadDir> entries = fs::read_dir(dir);
  if (entries.is_err()) {
    vela::eprintln("vela_find: {}: {}", dir.display(), entries.error());
    totals.failed = true;
    return;
  }
  for (io::Result<fs::DirEntry>& entry : *entries) {
    if (entry.is_err()) {
      vela::eprintln("vela_find: {}: {}", dir.display(), entry.error());
      totals.failed = true;
      break;
    }
    io::Result<fs::FileType> type = entry->file_type();
    if (type.is_err()) continue;  // gone since it was listed
    PathBuf path = entry->path();
    visit(path, entry->file_name_ref(), *type, opts, totals);
    if (type->is_dir() && depth < opts.max_depth) walk(path, depth + 1, opts, totals);
  }
}

int usage() {
  vela::eprintln(
      "usage: vela_find [PATH...] [-name GLOB] [-type f|d|l|p|s|b|c] [-maxdepth N] [-size]");
  return 2;
}

int find_main() {
  Options opts;
  Vec<OsString> roots;
  vela::std::env::ArgsOs args = vela::std::env::args_os();
  (void)args.next();  // the program's name
  for (;;) {
    Option<OsString> arg = args.next();
    if (arg.is_none()) break;
    Option<Str> text = arg->as_os_str().to_str();
    Str flag = text.is_some() ? *text : Str("");
    if (flag == Str("-size")) {
      opts.size = true;
    } else if (flag == Str("-name") || flag == Str("-type") || flag == Str("-maxdepth")) {
      Option<OsString> value = args.next();
      if (value.is_none()) return usage();
      if (flag == Str("-name")) {
        opts.has_name = true;
        opts.name = ::std::move(*value);
      } else if (flag == Str("-type")) {
        if (value->len() != 1) return usage();
        opts.type = static_cast<char>(value->as_encoded_bytes()[0]);
      } else {
        Option<Str> digits = value->as_os_str().to_str();
        if (digits.is_none()) return usage();
        auto depth = digits->parse<usize>();
        if (depth.is_err()) return usage();
        opts.max_depth = *depth;
      }
    } else if (flag.len() > 1 && flag.as_bytes()[0] == '-') {
      return usage();
    } else {
      roots.push(::std::move(*arg));
    }
  }
  if (roots.is_empty()) roots.push(OsString::from(OsStr(".")));

  Totals totals;
  for (const OsString& root : roots) {
    Path path(root);
    io::Result<fs::Metadata> m = fs::symlink_metadata(path);
    if (m.is_err()) {
      vela::eprintln("vela_find: {}: {}", path.display(), m.error());
      totals.failed = true;
      continue;
    }
    Option<OsStr> name = path.file_name();
    visit(path, name.is_some() ? *name : path.as_os_str(), m->file_type(), opts, totals);
    if (m->is_dir() && opts.max_depth > 0) walk(path, 1, opts, totals);
  }
  if (opts.size) vela::println("{} files, {} bytes", totals.files, totals.bytes);
  return totals.failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  return vela::std::rt::lang_start(find_main, argc, argv);
}
