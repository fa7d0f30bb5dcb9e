// The Debug builders and the Formatter operations that start or complete them.

#include "vela/core/fmt/builders.h"

#include "vela/core/num/fmt_int.h"
#include "vela/core/panicking/assert.h"
#include "vela/core/panicking/panic.h"
#include "vela/core/slice/memchr.h"

namespace vela::core::fmt::builders {

namespace {

// One level of pretty-printed nesting; `write_indent` uses only its length.
constexpr Str INDENT = "    ";

// Runs `body` with a formatter that has the options of `f` but writes through an indenting
// sink over f's sink, starting in the given on-newline state.
template <class Body>
Result with_pad_adapter(Formatter& f, bool& on_newline, Body body) {
  // The destructor of `pad` may store the latest line state in `on_newline`, so that variable must
  // outlive the adapter. A second call with the same variable then carries on in the middle of a
  // line if the first one stopped there.
  PadAdapter pad(f.sink(), on_newline);
  // Copying the options keeps nested values in the same form, pretty printing included.
  Formatter inner(pad, f.options());
  return body(inner);
}

template <class Body>
Result with_fresh_pad_adapter(Formatter& f, Body body) {
  // True because callers have just ended a line, with the opening " {\n" or with the ",\n" of the
  // field before.
  bool on_newline = true;
  return with_pad_adapter(f, on_newline, body);
}

}  // namespace

// ---- PadAdapter ------------------------------------------------------------------------------

namespace {
// Indentation is written from here, many levels per write.
constexpr char SPACES[] =
    "                                                                "
    "                                                                ";
constexpr usize SPACES_LEN = sizeof(SPACES) - 1;
}  // namespace

// Nested adapters form one chain that shares the real sink, so a piece written five levels deep
// goes straight there instead of through five adapters. The line state is shared as well: levels 1
// to `chain_->uniform` all have the state `uniform_flag`, while levels above that keep theirs in
// their own `on_newline_` variables.
PadAdapter::PadAdapter(Write& inner, bool& on_newline)
    : on_newline_(&on_newline), parent_(nullptr), chain_(&own_), level_(1), own_{} {
  // Joined only when the inner sink is the innermost level of its chain, as nesting makes it;
  // any other arrangement forwards to the inner sink level by level.
  PadAdapter* outer = dynamic_cast<PadAdapter*>(&inner);
  if (outer != nullptr && outer->chain_->innermost == outer) {
    parent_ = outer;
    chain_ = outer->chain_;
    level_ = outer->level_ + 1;
  } else {
    // With `uniform` at 0, the first write reads this level's state from the caller's variable.
    own_ = Chain{&inner, nullptr, 0, false};
  }
  chain_->innermost = this;
}

// Adapters of a chain must be destroyed innermost first, since `innermost` falls back to the
// parent here.
PadAdapter::~PadAdapter() {
  // A level covered by the shared flag has a stale variable, so the flag is copied out before the
  // level goes; `DebugMap` needs this between a key and its value. A level above `uniform` already
  // has its current state in the variable. The remaining outer levels go on sharing the flag.
  if (level_ <= chain_->uniform) {
    *on_newline_ = chain_->uniform_flag;
    chain_->uniform = level_ - 1;
  }
  chain_->innermost = parent_;
}

// Returns how many levels, from this one outward, stand at the start of a line and so owe an
// indent, and records the state after the coming piece. With two new levels both on a new line and
// `uniform` 0, the count is 2, which makes 8 spaces. The piece passes through both, so they then
// share one flag; if the piece had no line feed, the next count is 0.
usize PadAdapter::indent_levels(bool piece_ends_line) {
  Chain& c = *chain_;
  usize levels = 0;
  // Taken when an outer level writes while deeper ones exist. The piece does not pass through the
  // deeper levels, so their state must be saved before the shared flag is overwritten below.
  if (c.uniform > level_) {
    // Levels inside this one keep their flags: they take them into their own variables.
    for (PadAdapter* a = c.innermost; a != this; a = a->parent_) {
      if (a->level_ <= c.uniform) *a->on_newline_ = c.uniform_flag;
    }
    c.uniform = level_;
  }
  // Levels made since the flags were last alike hold their own.
  for (PadAdapter* a = this; a != nullptr && a->level_ > c.uniform; a = a->parent_) {
    if (*a->on_newline_) ++levels;
  }
  // The shared levels are alike, so they count together or not at all. If level 3 is new and
  // levels 1 and 2 share a true flag, this adds 2 to whatever level 3 gave.
  if (c.uniform_flag) levels += c.uniform < level_ ? c.uniform : level_;
  c.uniform = level_;
  c.uniform_flag = piece_ends_line;
  return levels;
}

Result PadAdapter::write_indent(usize levels) {
  usize n = levels * INDENT.len();
  while (n > 0) {
    // Deep nesting may need more spaces than the constant holds, so the indent goes out in chunks.
    usize k = n < SPACES_LEN ? n : SPACES_LEN;
    VELA_FMT_TRY(chain_->sink->write_str(Str(SPACES, k)));
    n -= k;
  }
  return ok();
}

Result PadAdapter::write_str(Str s) {
  const char* p = s.data();
  usize start = 0;
  while (start < s.len()) {
    // Each piece runs up to and including the next line feed.
    Option<usize> nl = slice::memchr::memchr(
        '\n', Slice<u8>(reinterpret_cast<const u8*>(p) + start, s.len() - start));
    // The search starts at `start`, so its index is relative: in "a\nbc\n" the second search
    // starts at 2, finds 2 and gives the end 5.
    usize end = nl.is_some() ? start + *nl + 1 : s.len();
    // The indent comes before the piece even when the piece is a lone line feed, so blank lines
    // get indented too. An empty string never enters the loop and leaves the line state alone.
    VELA_FMT_TRY(write_indent(indent_levels(p[end - 1] == '\n')));
    VELA_FMT_TRY(chain_->sink->write_str(s.unchecked_slice(start, end)));
    start = end;
  }
  return ok();
}

Result PadAdapter::write_char(char32_t c) {
  // The same rule as for strings, with the character as the whole piece.
  VELA_FMT_TRY(write_indent(indent_levels(c == U'\n')));
  return chain_->sink->write_char(c);
}

// ---- DebugStruct -----------------------------------------------------------------------------

DebugStruct::DebugStruct(Formatter& f, Str name) : fmt_(&f), result_(f.write_str(name)) {}

DebugStruct& DebugStruct::field(Str name, DynDebug value) {
  // Errors are kept: after the first failure later calls write nothing, and `finish` returns that
  // error. This lets calls be chained without checking each one.
  if (result_.is_ok()) {
    if (is_pretty()) {
      if (!has_fields_) result_ = fmt_->write_str(" {\n");
      if (result_.is_ok()) {
        result_ = with_fresh_pad_adapter(*fmt_, [&](Formatter& inner) {
          VELA_FMT_TRY(inner.write_str(name));
          VELA_FMT_TRY(inner.write_str(": "));
          // `value` writes through the indenting formatter, so each line of a nested struct moves
          // in by one more level.
          VELA_FMT_TRY(value.fmt(inner));
          return inner.write_str(",\n");
        });
      }
    } else {
      // On one line the separator comes before the field, giving "P { x: 1, y: 2"; `finish` adds "
      // }".
      result_ = fmt_->write_str(has_fields_ ? ", " : " { ");
      if (result_.is_ok()) result_ = fmt_->write_str(name);
      if (result_.is_ok()) result_ = fmt_->write_str(": ");
      if (result_.is_ok()) result_ = value.fmt(*fmt_);
    }
  }
  has_fields_ = true;
  return *this;
}

Result DebugStruct::finish() {
  // Without fields no brace was opened, so the name alone is the result. In pretty form the last
  // field ended its line, so the brace needs no space before it.
  if (has_fields_ && result_.is_ok()) result_ = fmt_->write_str(is_pretty() ? "}" : " }");
  return result_;
}

Result DebugStruct::finish_non_exhaustive() {
  if (result_.is_err()) return result_;
  if (!has_fields_) {
    // No field has opened the brace yet, so this opens and closes it at once, on one line even in
    // pretty form.
    result_ = fmt_->write_str(" { .. }");
  } else if (is_pretty()) {
    result_ =
        with_fresh_pad_adapter(*fmt_, [](Formatter& inner) { return inner.write_str("..\n"); });
    if (result_.is_ok()) result_ = fmt_->write_str("}");
  } else {
    result_ = fmt_->write_str(", .. }");
  }
  return result_;
}

// ---- DebugTuple ------------------------------------------------------------------------------

DebugTuple::DebugTuple(Formatter& f, Str name)
    : fmt_(&f), result_(f.write_str(name)), empty_name_(name.is_empty()) {}

DebugTuple& DebugTuple::field(DynDebug value) {
  if (result_.is_ok()) {
    if (is_pretty()) {
      if (fields_ == 0) result_ = fmt_->write_str("(\n");
      if (result_.is_ok()) {
        result_ = with_fresh_pad_adapter(*fmt_, [&](Formatter& inner) {
          VELA_FMT_TRY(value.fmt(inner));
          return inner.write_str(",\n");
        });
      }
    } else {
      result_ = fmt_->write_str(fields_ == 0 ? "(" : ", ");
      if (result_.is_ok()) result_ = value.fmt(*fmt_);
    }
  }
  fields_ += 1;
  return *this;
}

Result DebugTuple::finish() {
  if (fields_ > 0 && result_.is_ok()) {
    // A nameless tuple with one field prints as "(1,)", so that it differs from a value in
    // parentheses. Pretty form already has a comma after each field.
    if (fields_ == 1 && empty_name_ && !is_pretty()) result_ = fmt_->write_str(",");
    if (result_.is_ok()) result_ = fmt_->write_str(")");
  }
  return result_;
}

Result DebugTuple::finish_non_exhaustive() {
  if (result_.is_err()) return result_;
  if (fields_ == 0) {
    result_ = fmt_->write_str("(..)");
  } else if (is_pretty()) {
    result_ =
        with_fresh_pad_adapter(*fmt_, [](Formatter& inner) { return inner.write_str("..\n"); });
    if (result_.is_ok()) result_ = fmt_->write_str(")");
  } else {
    result_ = fmt_->write_str(", ..)");
  }
  return result_;
}

// ---- Lists and sets --------------------------------------------------------------------------

void DebugInner::entry(DynDebug value) {
  if (result_.is_ok()) {
    if (is_pretty()) {
      // The opening bracket is not written here; the first entry only has to end its line in
      // pretty form, and needs no separator otherwise.
      if (!has_fields_) result_ = fmt_->write_str("\n");
      if (result_.is_ok()) {
        result_ = with_fresh_pad_adapter(*fmt_, [&](Formatter& inner) {
          VELA_FMT_TRY(value.fmt(inner));
          return inner.write_str(",\n");
        });
      }
    } else {
      if (has_fields_) result_ = fmt_->write_str(", ");
      if (result_.is_ok()) result_ = value.fmt(*fmt_);
    }
  }
  has_fields_ = true;
}

Result DebugInner::finish(Str close) {
  if (result_.is_ok()) result_ = fmt_->write_str(close);
  return result_;
}

Result DebugInner::finish_non_exhaustive(Str close) {
  if (result_.is_err()) return result_;
  if (!has_fields_) {
    // An empty collection gets ".." right before the closing text, without the comma that follows
    // earlier entries.
    result_ = fmt_->write_str("..");
  } else if (is_pretty()) {
    result_ =
        with_fresh_pad_adapter(*fmt_, [](Formatter& inner) { return inner.write_str("..\n"); });
  } else {
    result_ = fmt_->write_str(", ..");
  }
  if (result_.is_ok()) result_ = fmt_->write_str(close);
  return result_;
}

// ---- DebugMap --------------------------------------------------------------------------------

DebugMap::DebugMap(Formatter& f) : fmt_(&f), result_(f.write_str("{")) {}

DebugMap& DebugMap::key(DynDebug k) {
  // Tested before the pending-key check, so a map whose sink has failed returns its error instead
  // of panicking.
  if (result_.is_err()) return *this;
  if (has_key_)
    panicking::panic("attempted to begin a new map entry without completing the previous one");
  if (is_pretty()) {
    if (!has_fields_) result_ = fmt_->write_str("\n");
    if (result_.is_ok()) {
      // The state lives in the builder because key and value use separate adapters. The key starts
      // a line and is indented; its ": " leaves the flag false, so the value follows on the same
      // line, and only the value's later lines are indented.
      on_newline_ = true;
      result_ = with_pad_adapter(*fmt_, on_newline_, [&](Formatter& inner) {
        VELA_FMT_TRY(k.fmt(inner));
        return inner.write_str(": ");
      });
    }
  } else {
    if (has_fields_) result_ = fmt_->write_str(", ");
    if (result_.is_ok()) result_ = k.fmt(*fmt_);
    if (result_.is_ok()) result_ = fmt_->write_str(": ");
  }
  // Set only once the key is fully written; from then on `value` must come before another key or
  // the finish.
  if (result_.is_ok()) has_key_ = true;
  return *this;
}

DebugMap& DebugMap::value(DynDebug v) {
  if (result_.is_ok()) {
    if (!has_key_) panicking::panic("attempted to format a map value before its key");
    if (is_pretty()) {
      result_ = with_pad_adapter(*fmt_, on_newline_, [&](Formatter& inner) {
        VELA_FMT_TRY(v.fmt(inner));
        return inner.write_str(",\n");
      });
    } else {
      result_ = v.fmt(*fmt_);
    }
    // Cleared only on success. After a failed value the flag stays set, which does no harm because
    // the kept error is looked at first.
    if (result_.is_ok()) has_key_ = false;
  }
  // Set here and not in `key`, so it counts completed entries only, and the next key knows to
  // write a separator.
  has_fields_ = true;
  return *this;
}

void DebugMap::check_no_pending_key() const {
  if (has_key_) panicking::panic("attempted to finish a map with a partial entry");
}

Result DebugMap::finish() {
  // The order matters: a value that failed leaves its key pending, and checking for that first
  // would panic instead of returning the error.
  if (result_.is_err()) return result_;
  check_no_pending_key();
  result_ = fmt_->write_str("}");
  return result_;
}

Result DebugMap::finish_non_exhaustive() {
  if (result_.is_err()) return result_;
  check_no_pending_key();
  if (!has_fields_) {
    result_ = fmt_->write_str("..}");
  } else if (is_pretty()) {
    result_ =
        with_fresh_pad_adapter(*fmt_, [](Formatter& inner) { return inner.write_str("..\n"); });
    if (result_.is_ok()) result_ = fmt_->write_str("}");
  } else {
    result_ = fmt_->write_str(", ..}");
  }
  return result_;
}

}  // namespace vela::core::fmt::builders

// ---- Formatter operations --------------------------------------------------------------------

namespace vela::core::fmt {

using builders::DebugList;
using builders::DebugMap;
using builders::DebugSet;
using builders::DebugStruct;
using builders::DebugTuple;

// The builder keeps a pointer to this formatter, so it must not outlive it. The name is written
// right away, before any field is added.
DebugStruct Formatter::debug_struct(Str name) {
  return DebugStruct(*this, name);
}
DebugTuple Formatter::debug_tuple(Str name) {
  return DebugTuple(*this, name);
}
DebugList Formatter::debug_list() {
  return DebugList(*this);
}
DebugSet Formatter::debug_set() {
  return DebugSet(*this);
}
DebugMap Formatter::debug_map() {
  return DebugMap(*this);
}

// The temporary builder lives until the end of the full expression, so the references returned by
// `field` stay valid, and `finish` returns the result by value.
Result Formatter::debug_struct_field1_finish(Str name, Str n1, DynDebug v1) {
  return DebugStruct(*this, name).field(n1, v1).finish();
}

Result Formatter::debug_struct_field2_finish(Str name, Str n1, DynDebug v1, Str n2, DynDebug v2) {
  return DebugStruct(*this, name).field(n1, v1).field(n2, v2).finish();
}

Result Formatter::debug_struct_field3_finish(Str name, Str n1, DynDebug v1, Str n2, DynDebug v2,
                                             Str n3, DynDebug v3) {
  return DebugStruct(*this, name).field(n1, v1).field(n2, v2).field(n3, v3).finish();
}

Result Formatter::debug_struct_field4_finish(Str name, Str n1, DynDebug v1, Str n2, DynDebug v2,
                                             Str n3, DynDebug v3, Str n4, DynDebug v4) {
  return DebugStruct(*this, name).field(n1, v1).field(n2, v2).field(n3, v3).field(n4, v4).finish();
}

Result Formatter::debug_struct_field5_finish(Str name, Str n1, DynDebug v1, Str n2, DynDebug v2,
                                             Str n3, DynDebug v3, Str n4, DynDebug v4, Str n5,
                                             DynDebug v5) {
  return DebugStruct(*this, name)
      .field(n1, v1)
      .field(n2, v2)
      .field(n3, v3)
      .field(n4, v4)
      .field(n5, v5)
      .finish();
}

Result Formatter::debug_struct_fields_finish(Str name, Slice<Str> names, Slice<DynDebug> values) {
  // Checked before the builder exists, so a mismatch is caught before the name is written. The
  // loop below indexes `values` by the length of `names` and relies on this.
  if (names.len() != values.len())
    panicking::assert_failed(panicking::AssertKind::Eq, names.len(), values.len(), nullptr);
  DebugStruct b(*this, name);
  for (usize i = 0; i < names.len(); ++i) b.field(names[i], values[i]);
  return b.finish();
}

Result Formatter::debug_tuple_field1_finish(Str name, DynDebug v1) {
  return DebugTuple(*this, name).field(v1).finish();
}

Result Formatter::debug_tuple_field2_finish(Str name, DynDebug v1, DynDebug v2) {
  return DebugTuple(*this, name).field(v1).field(v2).finish();
}

Result Formatter::debug_tuple_field3_finish(Str name, DynDebug v1, DynDebug v2, DynDebug v3) {
  return DebugTuple(*this, name).field(v1).field(v2).field(v3).finish();
}

Result Formatter::debug_tuple_field4_finish(Str name, DynDebug v1, DynDebug v2, DynDebug v3,
                                            DynDebug v4) {
  return DebugTuple(*this, name).field(v1).field(v2).field(v3).field(v4).finish();
}

Result Formatter::debug_tuple_field5_finish(Str name, DynDebug v1, DynDebug v2, DynDebug v3,
                                            DynDebug v4, DynDebug v5) {
  return DebugTuple(*this, name).field(v1).field(v2).field(v3).field(v4).field(v5).finish();
}

Result Formatter::debug_tuple_fields_finish(Str name, Slice<DynDebug> values) {
  DebugTuple b(*this, name);
  // An empty slice leaves the field count at 0, so only the name is printed, without parentheses.
  for (const DynDebug& v : values) b.field(v);
  return b.finish();
}

}  // namespace vela::core::fmt
