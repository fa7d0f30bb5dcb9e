// Pretty Debug output of nested values: the same bytes as indenting level by level, at a cost
// linear in the output however deep the nesting.
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "vela/core/fmt/builders.h"
#include "vela/format.h"

namespace {

namespace fmt = vela::core::fmt;

// A value tree whose Debug form uses every builder, with leaves that write text containing line
// feeds (by write_str or char by char) and nodes that write text between builder calls, which
// leaves the levels' on-newline flags unlike.
struct Node {
  enum Kind { Leaf, Chars, List, Set, Struct, Tuple, Map, NonExhaustive, Interleaved } kind;
  std::string text;
  std::vector<Node> kids;  // a map's are keys and values in turn
};

}  // namespace

template <>
struct vela::core::fmt::Debug<Node> {
  static Result fmt(const Node& n, Formatter& f) {
    auto str = [&] { return vela::Str(n.text.data(), n.text.size()); };
    switch (n.kind) {
      case Node::Leaf:
        return f.write_str(str());
      case Node::Chars:
        for (char c : n.text) VELA_FMT_TRY(f.write_char(static_cast<char32_t>(c)));
        return ok();
      case Node::List: {
        auto b = f.debug_list();
        for (const Node& k : n.kids) b.entry(k);
        return b.finish();
      }
      case Node::Set: {
        auto b = f.debug_set();
        for (const Node& k : n.kids) b.entry(k);
        return b.finish();
      }
      case Node::Struct: {
        auto b = f.debug_struct(str());
        for (const Node& k : n.kids) b.field("f", k);
        return b.finish();
      }
      case Node::Tuple: {
        auto b = f.debug_tuple(str());
        for (const Node& k : n.kids) b.field(k);
        return b.finish();
      }
      case Node::Map: {
        auto b = f.debug_map();
        for (usize i = 0; i + 1 < n.kids.size(); i += 2) b.key(n.kids[i]).value(n.kids[i + 1]);
        return b.finish();
      }
      case Node::NonExhaustive: {
        auto b = f.debug_struct(str());
        for (const Node& k : n.kids) b.field("f", k);
        return b.finish_non_exhaustive();
      }
      case Node::Interleaved: {
        auto b = f.debug_list();
        for (const Node& k : n.kids) {
          b.entry(k);
          VELA_FMT_TRY(f.write_str(str()));
        }
        return b.finish();
      }
    }
    return ok();
  }
};

namespace {

// The output as the builders define it, with one indenting sink per level forwarding to the
// next: the reference the chained adapters must reproduce byte for byte.
struct Out {
  virtual void put(const std::string& s) = 0;
  virtual ~Out() = default;
};
struct StringOut final : Out {
  std::string text;
  void put(const std::string& s) override { text += s; }
};
struct PadOut final : Out {
  Out& inner;
  bool& on_newline;
  PadOut(Out& i, bool& n) : inner(i), on_newline(n) {}
  void put(const std::string& s) override {
    for (size_t start = 0; start < s.size();) {
      size_t nl = s.find('\n', start);
      size_t end = nl == std::string::npos ? s.size() : nl + 1;
      if (on_newline) inner.put("    ");
      on_newline = s[end - 1] == '\n';
      inner.put(s.substr(start, end - start));
      start = end;
    }
  }
};

void reference(const Node& n, Out& out);

void padded(Out& out, bool& on_newline, const Node& value, const std::string& before,
            const std::string& after) {
  PadOut pad(out, on_newline);
  pad.put(before);
  reference(value, pad);
  pad.put(after);
}

void padded_fresh(Out& out, const Node& value, const std::string& before,
                  const std::string& after) {
  bool on_newline = true;
  padded(out, on_newline, value, before, after);
}

void ellipsis(Out& out) {
  bool on_newline = true;
  PadOut(out, on_newline).put("..\n");
}

void reference(const Node& n, Out& out) {
  switch (n.kind) {
    case Node::Leaf:
    case Node::Chars:
      out.put(n.text);
      return;
    case Node::List:
    case Node::Set:
    case Node::Interleaved:
      out.put(n.kind == Node::Set ? "{" : "[");
      for (size_t i = 0; i < n.kids.size(); ++i) {
        if (i == 0) out.put("\n");
        padded_fresh(out, n.kids[i], "", ",\n");
        if (n.kind == Node::Interleaved) out.put(n.text);
      }
      out.put(n.kind == Node::Set ? "}" : "]");
      return;
    case Node::Struct:
    case Node::NonExhaustive:
      out.put(n.text);
      for (size_t i = 0; i < n.kids.size(); ++i) {
        if (i == 0) out.put(" {\n");
        padded_fresh(out, n.kids[i], "f: ", ",\n");
      }
      if (n.kind == Node::NonExhaustive) {
        if (n.kids.empty()) {
          out.put(" { .. }");
        } else {
          ellipsis(out);
          out.put("}");
        }
      } else if (!n.kids.empty()) {
        out.put("}");
      }
      return;
    case Node::Tuple:
      out.put(n.text);
      for (size_t i = 0; i < n.kids.size(); ++i) {
        if (i == 0) out.put("(\n");
        padded_fresh(out, n.kids[i], "", ",\n");
      }
      if (!n.kids.empty()) out.put(")");
      return;
    case Node::Map: {
      out.put("{");
      bool on_newline = true;
      for (size_t i = 0; i + 1 < n.kids.size(); i += 2) {
        if (i == 0) out.put("\n");
        on_newline = true;
        padded(out, on_newline, n.kids[i], "", ": ");
        padded(out, on_newline, n.kids[i + 1], "", ",\n");
      }
      out.put("}");
      return;
    }
  }
}

Node random_tree(std::mt19937& rng, int depth) {
  static const char* const TEXTS[] = {"1", "a\nb", "x\n", "", "\n\n", "tail", "\nlead"};
  auto text = [&] { return std::string(TEXTS[rng() % 7]); };
  if (depth == 0 || rng() % 4 == 0) return Node{rng() % 2 ? Node::Leaf : Node::Chars, text(), {}};
  Node n{static_cast<Node::Kind>(2 + rng() % 7), text(), {}};
  size_t kids = rng() % 4;
  if (n.kind == Node::Map) kids *= 2;
  for (size_t i = 0; i < kids; ++i) n.kids.push_back(random_tree(rng, depth - 1));
  return n;
}

std::string pretty(const Node& n) {
  vela::String s = vela::format("{:#?}", n);
  return std::string(s.data(), s.len());
}

TEST(DebugBuildersDepth, SameBytesAsLevelByLevel) {
  std::mt19937 rng(2024);
  for (int i = 0; i < 2000; ++i) {
    Node n = random_tree(rng, 1 + i % 6);
    StringOut want;
    reference(n, want);
    ASSERT_EQ(pretty(n), want.text) << "tree " << i;
  }
}

// Checks the text of nested lists as it arrives, holding nothing of it. Lines 0..depth-1 open
// a list each, line depth is the innermost empty list, and the rest close the lists in turn;
// each line is indented by its level.
struct NestedListLines final : fmt::Write {
  size_t depth;
  size_t line = 0, col = 0;
  bool wrong = false;
  explicit NestedListLines(size_t d) : depth(d) {}

  size_t indent(size_t i) const { return 4 * (i <= depth ? i : 2 * depth - i); }
  std::string_view tail(size_t i) const {
    if (i < depth) return "[";
    if (i == depth) return "[],";
    return i == 2 * depth ? "]" : "],";
  }
  // Text of the current line from column col on, without a line feed.
  void check(std::string_view part) {
    const size_t ind = indent(line);
    const size_t spaces = col < ind ? std::min(part.size(), ind - col) : 0;
    wrong = wrong || part.substr(0, spaces).find_first_not_of(' ') != std::string_view::npos;
    const std::string_view rest = part.substr(spaces);
    if (!rest.empty()) {
      const size_t at = col + spaces - ind;  // the part has reached the end of the indentation
      const std::string_view t = tail(line);
      wrong = wrong || at + rest.size() > t.size() || t.substr(at, rest.size()) != rest;
    }
    col += part.size();
  }
  bool line_done() const { return col == indent(line) + tail(line).size(); }
  fmt::Result write_str(vela::Str s) override {
    std::string_view text(s.data(), s.len());
    for (size_t nl; (nl = text.find('\n')) != std::string_view::npos; text.remove_prefix(nl + 1)) {
      check(text.substr(0, nl));
      wrong = wrong || !line_done();
      ++line;
      col = 0;
    }
    check(text);
    return fmt::ok();
  }
  bool complete() const { return !wrong && line == 2 * depth && line_done(); }
};

// Runs fn on a thread with a stack of `bytes`: each level of a nested value is a few frames of
// recursion, which the sanitizers make several times larger.
template <class F>
void on_large_stack(size_t bytes, F fn) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0);
  pthread_t t;
  ASSERT_EQ(pthread_create(
                &t, &attr,
                [](void* p) -> void* {
                  (*static_cast<F*>(p))();
                  return nullptr;
                },
                &fn),
            0);
  ASSERT_EQ(pthread_join(t, nullptr), 0);
  pthread_attr_destroy(&attr);
}

TEST(DebugBuildersDepth, ThousandsOfLevelsInLinearTime) {
  // 5,000 levels print some 100 MB; forwarding level by level, each line passing through every
  // level above it, takes minutes.
  constexpr size_t DEPTH = 5000;
  NestedListLines sink(DEPTH);
  bool ok = false;
  // The tree is made, printed and destroyed on the large stack: its copy and destructor recurse
  // as deep as the printing does. Each level is moved in (an initializer list would copy it).
  on_large_stack(size_t{512} << 20, [&] {
    Node n{Node::List, "", {}};
    for (size_t i = 0; i < DEPTH; ++i) {
      Node outer{Node::List, "", {}};
      outer.kids.push_back(std::move(n));
      n = std::move(outer);
    }
    ok = vela::write(sink, "{:#?}", n).is_ok();
  });
  EXPECT_TRUE(ok);
  EXPECT_TRUE(sink.complete()) << "wrong text by line " << sink.line << ", column " << sink.col;
}

}  // namespace
