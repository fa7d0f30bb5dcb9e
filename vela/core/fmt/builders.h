// The Debug builders: structs, tuples, lists, sets and maps in compact and pretty form.
//
// A formatting function obtains a builder from its Formatter (`f.debug_struct("Point")`),
// adds fields or entries and finishes it:
//
//   return f.debug_struct("Point").field("x", p.x).field("y", p.y).finish();
//
// Compact: Point { x: 1, y: 2 }. Pretty (the '#' flag): one field per line, indented by four
// spaces per nesting level through a PadAdapter. Once a write fails, every further call does
// nothing and the finishing call returns the error.
#pragma once

#include "vela/core/fmt/error.h"
#include "vela/core/fmt/formatter.h"
#include "vela/core/fmt/write.h"
#include "vela/core/str/str.h"
#include "vela/types.h"

namespace vela::core::fmt {

// A text that Debug writes as it is, without quotes: a field value that is a name ("Negative",
// "<locked>") rather than a string.
struct DebugVerbatim {
  Str text;
};
template <>
struct Debug<DebugVerbatim> {
  static Result fmt(const DebugVerbatim& v, Formatter& f) { return f.write_str(v.text); }
};

}  // namespace vela::core::fmt

namespace vela::core::fmt::builders {

// An indenting sink: writes four spaces before the first character of every line. The
// on-newline flag lives with the caller so that a map can carry it from a key to its value.
//
// Nested pretty values nest adapters, one per level, and the text of the innermost level would
// pass through every level above it: time cubic in the depth. An adapter made over the
// innermost adapter of a chain joins that chain instead and writes straight to the sink under
// the outermost one, with the indentation all the levels would have added; the chain keeps the
// levels' on-newline flags so that the bytes are the same as level-by-level forwarding would
// give. A line then costs time linear in its length, whatever the depth.
class PadAdapter final : public Write {
 public:
  PadAdapter(Write& inner, bool& on_newline);
  // Leaves the level's flag with its caller and the chain without the level.
  ~PadAdapter();
  PadAdapter(const PadAdapter&) = delete;
  PadAdapter& operator=(const PadAdapter&) = delete;

  Result write_str(Str s) override;
  Result write_char(char32_t c) override;

 private:
  // The levels of one chain: the sink under the outermost adapter, the innermost adapter, and
  // the flags. After a piece of text passes through level k, every level up to k has the same
  // flag, so the chain keeps that value once for levels 1..uniform; the flags of the levels
  // made since live in their callers' variables.
  struct Chain {
    Write* sink;
    PadAdapter* innermost;
    usize uniform;
    bool uniform_flag;
  };

  // The number of levels that indent the next piece written at this level, and the flags of
  // every level up to this one set as the piece leaves them.
  usize indent_levels(bool piece_ends_line);
  Result write_indent(usize levels);

  bool* on_newline_;
  PadAdapter* parent_;  // the enclosing level of the chain, null for the outermost
  Chain* chain_;
  usize level_;  // 1 for the outermost
  Chain own_;    // the chain, when this adapter is its outermost level
};

class DebugStruct {
 public:
  // Writes the name.
  DebugStruct(Formatter& f, Str name);

  DebugStruct& field(Str name, DynDebug value);
  Result finish();
  // Marks that fields were left out: Name { a: 1, .. }.
  Result finish_non_exhaustive();

 private:
  bool is_pretty() const { return fmt_->flag_alternate(); }

  Formatter* fmt_;
  Result result_;
  bool has_fields_ = false;
};

class DebugTuple {
 public:
  // Writes the name.
  DebugTuple(Formatter& f, Str name);

  DebugTuple& field(DynDebug value);
  // With one field, an empty name and the compact form, a comma goes before the closing
  // parenthesis: (5,).
  Result finish();
  Result finish_non_exhaustive();

 private:
  bool is_pretty() const { return fmt_->flag_alternate(); }

  Formatter* fmt_;
  Result result_;
  usize fields_ = 0;
  bool empty_name_;
};

// What the list and set builders share: entries separated by ", " or one per line.
class DebugInner {
 public:
  explicit DebugInner(Formatter& f, Result started) : fmt_(&f), result_(started) {}

  void entry(DynDebug value);
  // Writes the marker of left-out entries before `close`.
  Result finish_non_exhaustive(Str close);
  Result finish(Str close);

 private:
  bool is_pretty() const { return fmt_->flag_alternate(); }

  Formatter* fmt_;
  Result result_;
  bool has_fields_ = false;
};

// A bracketed sequence of entries; DebugList ("[...]") and DebugSet ("{...}") differ only in
// their brackets.
template <class Self>
class DebugSequence {
 public:
  Self& entry(DynDebug value) {
    inner_.entry(value);
    return static_cast<Self&>(*this);
  }
  // An entry for every item of a range.
  template <class Range>
  Self& entries(Range&& items) {
    for (auto&& item : items) inner_.entry(DynDebug(item));
    return static_cast<Self&>(*this);
  }
  Result finish() { return inner_.finish(Self::CLOSE); }
  Result finish_non_exhaustive() { return inner_.finish_non_exhaustive(Self::CLOSE); }

 protected:
  // Writes the opening bracket.
  DebugSequence(Formatter& f, Str open) : inner_(f, f.write_str(open)) {}

 private:
  DebugInner inner_;
};

class DebugList : public DebugSequence<DebugList> {
 public:
  static constexpr Str CLOSE = "]";
  // Writes "[".
  explicit DebugList(Formatter& f) : DebugSequence(f, "[") {}
};

class DebugSet : public DebugSequence<DebugSet> {
 public:
  static constexpr Str CLOSE = "}";
  // Writes "{".
  explicit DebugSet(Formatter& f) : DebugSequence(f, "{") {}
};

// Entries are a key then its value. Beginning a key while one is pending, a value without a
// key and finishing with a pending key are programming errors and panic.
class DebugMap {
 public:
  // Writes "{".
  explicit DebugMap(Formatter& f);

  DebugMap& key(DynDebug k);
  DebugMap& value(DynDebug v);
  DebugMap& entry(DynDebug k, DynDebug v) { return key(k).value(v); }
  Result finish();
  Result finish_non_exhaustive();

 private:
  bool is_pretty() const { return fmt_->flag_alternate(); }
  // The panic for a finish while a key waits for its value.
  void check_no_pending_key() const;

  Formatter* fmt_;
  Result result_;
  bool has_fields_ = false;
  bool has_key_ = false;
  // The indenting sink's on-newline flag, carried from a key to its value.
  bool on_newline_ = true;
};

}  // namespace vela::core::fmt::builders
