// libFuzzer target: the path component parser (from the front, from the back, from both ends
// at every split, the rest as a path), component ordering and equality, prefix tests and
// normalize_lexically, each against a plain reference that splits the bytes at "/".
//
// The first input byte chooses where the rest is cut into two paths (for the comparisons).
//
//   fuzz/fuzz.sh build && fuzz/fuzz.sh run path_components_fuzz
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "vela/std/path/path.h"

namespace {

using vela::std::path::Component;
using vela::std::path::Components;
using vela::std::path::Path;

// A component in the reference: the kind and, for a name, its bytes.
struct Ref {
  Component::Kind kind;
  std::string name;
  bool operator==(const Ref&) const = default;
};

// The grammar in its plainest form: a leading "/" is the root; otherwise a leading "." that
// is the whole path or followed by "/" is reported; every other piece between separators is
// a name, except that empty pieces and "." mean nothing and ".." is the parent.
std::vector<Ref> reference(const std::string& p) {
  std::vector<Ref> out;
  if (!p.empty() && p[0] == '/') {
    out.push_back({Component::Kind::RootDir, ""});
  } else if (p == "." || p.rfind("./", 0) == 0) {
    out.push_back({Component::Kind::CurDir, ""});
  }
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find('/', start);
    if (end == std::string::npos) end = p.size();
    std::string piece = p.substr(start, end - start);
    if (piece == "..") {
      out.push_back({Component::Kind::ParentDir, ""});
    } else if (!piece.empty() && piece != ".") {
      out.push_back({Component::Kind::Normal, piece});
    }
    start = end + 1;
  }
  return out;
}

Ref as_ref(const Component& c) {
  if (!c.is_normal()) return {c.kind(), ""};
  vela::std::ffi::OsStr s = c.as_os_str();
  return {c.kind(), std::string(reinterpret_cast<const char*>(s.data()), s.len())};
}

Path as_path(const std::string& s) {
  return Path(vela::std::ffi::OsStr::from_encoded_bytes_unchecked(
      vela::Slice<vela::u8>(reinterpret_cast<const vela::u8*>(s.data()), s.size())));
}

std::string bytes(vela::std::ffi::OsStr s) {
  return std::string(reinterpret_cast<const char*>(s.data()), s.len());
}

std::vector<Ref> parse(Path p) {
  std::vector<Ref> out;
  for (const Component& c : p.components()) out.push_back(as_ref(c));
  return out;
}

// The reference of normalize_lexically: "." dropped, ".." removing the name before it, and
// nothing before the first name may be removed.
std::optional<std::string> normalize(const std::vector<Ref>& comps) {
  if (comps.empty()) return std::string();
  std::string base;
  size_t i = 0;
  if (comps[0].kind == Component::Kind::ParentDir) return std::nullopt;
  if (comps[0].kind == Component::Kind::RootDir) base = "/", i = 1;
  if (comps[0].kind == Component::Kind::CurDir) base = ".", i = 1;
  std::vector<std::string> names;
  for (; i < comps.size(); ++i) {
    if (comps[i].kind == Component::Kind::ParentDir) {
      if (names.empty()) return std::nullopt;
      names.pop_back();
    } else if (comps[i].kind == Component::Kind::Normal) {
      names.push_back(comps[i].name);
    }
  }
  std::string out = base;
  for (size_t k = 0; k < names.size(); ++k) {
    if (!out.empty() && out.back() != '/') out += '/';
    out += names[k];
  }
  return out;
}

bool ref_less(const std::vector<Ref>& a, const std::vector<Ref>& b) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i].kind != b[i].kind) return a[i].kind < b[i].kind;
    if (a[i].name != b[i].name) return a[i].name < b[i].name;  // byte order
  }
  return a.size() < b.size();
}

bool ref_starts_with(const std::vector<Ref>& a, const std::vector<Ref>& prefix) {
  if (prefix.size() > a.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (!(a[i] == prefix[i])) return false;
  return true;
}

void check_one(const std::string& s) {
  const Path p = as_path(s);
  const std::vector<Ref> want = reference(s);
  if (parse(p) != want) std::abort();

  // Every split between the two ends, and what is left as a path at each point.
  for (size_t k = 0; k <= want.size(); ++k) {
    Components it = p.components();
    for (size_t i = 0; i < k; ++i) {
      auto c = it.next();
      if (c.is_none() || !(as_ref(*c) == want[i])) std::abort();
    }
    for (size_t j = want.size(); j > k; --j) {
      if (parse(it.as_path()) != std::vector<Ref>(want.begin() + k, want.begin() + j)) std::abort();
      auto c = it.next_back();
      if (c.is_none() || !(as_ref(*c) == want[j - 1])) std::abort();
    }
    if (it.next().is_some() || it.next_back().is_some()) std::abort();
  }

  // The parent is the rest after the last component.
  auto parent = p.parent();
  bool has_parent = !want.empty() && want.back().kind != Component::Kind::RootDir;
  if (parent.is_some() != has_parent) std::abort();
  if (has_parent && parse(*parent) != std::vector<Ref>(want.begin(), want.end() - 1)) std::abort();

  auto normalized = p.normalize_lexically();
  auto expected = normalize(want);
  if (normalized.is_ok() != expected.has_value()) std::abort();
  if (expected && bytes(normalized.value().as_os_str()) != *expected) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string all(reinterpret_cast<const char*>(data + 1), size - 1);
  const size_t cut = all.empty() ? 0 : data[0] % (all.size() + 1);
  const std::string a = all.substr(0, cut), b = all.substr(cut);
  check_one(all);
  check_one(a);
  check_one(b);

  // Ordering and equality by components, whatever the bytes look like.
  const std::vector<Ref> ra = reference(a), rb = reference(b);
  const Path pa = as_path(a), pb = as_path(b);
  if ((pa == pb) != (ra == rb)) std::abort();
  if ((pa < pb) != ref_less(ra, rb)) std::abort();
  if ((pb < pa) != ref_less(rb, ra)) std::abort();
  if (pa.starts_with(pb) != ref_starts_with(ra, rb)) std::abort();
  if (pa.components() == pb.components() && !(ra == rb)) std::abort();
  return 0;
}
