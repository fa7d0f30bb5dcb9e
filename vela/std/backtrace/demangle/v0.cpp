// The v0 scheme: "_R" (also "R" or "__R"), a path, an optional instantiating crate and an
// optional "." or "$" suffix. The grammar, with the form each part prints in:
//
//   path     C ident                      crate root: name[disambiguator]
//            N ns path ident              nested: path::name; upper-case namespaces are
//                                         special: path::{closure#N}, {shim:name#N}
//            M impl-path type             <type>
//            X impl-path type path        <type as path>
//            Y type path                  <type as path>
//            I path {arg} E               path::<args> (path<args> inside a type)
//            B base62                     back-reference to an earlier path
//   ident    [s base62] [u] decimal [_] bytes      (u: Punycode with "_" for "-")
//   arg      L base62 (lifetime) | K const | type
//   type     a..z basic types (a i8, b bool, c char, d f64, e str, f f32, h u8, i isize,
//            j usize, l i32, m u32, n i128, o u128, s i16, t u16, u (), v ..., x i64, y u64,
//            z !, p _), A type const [T; N], S type [T], T {type} E tuples, R [L] type &T,
//            Q [L] type &mut T, P type *const T, O type *mut T, F fn-sig, D dyn-bounds L,
//            B back-reference, or a path
//   fn-sig   [G base62] [U] [K abi] {type} E type       [for<'a>] [unsafe] [extern "abi"] fn
//   dyn      [G base62] {path {p ident type}} E        dyn Trait<Assoc = T> + ...
//   const    type-letter [n] {hex} _ | p | B base62   integers, bool, char, str (e)
//   base62   "_" is 0; otherwise digits 0-9 a-z A-Z then "_", the value plus 1
//
// Back-references count from the first byte after "_R" and must point before the reference
// itself, so a walk cannot loop. Every walk runs on a budget (one unit per grammar step and per
// byte written) and a nesting limit, and a body is accepted only when a silent walk ends
// inside both, so printing it for real takes the same bounded path.
#include "vela/core/fmt/formatter.h"
#include "vela/core/num/fmt_int.h"
#include "vela/core/str/methods.h"
#include "vela/core/str/validations.h"
#include "vela/std/backtrace/demangle/demangle.h"

namespace vela::std::backtrace::demangle {
namespace {

using core::option::None;
using core::option::Option;

constexpr u32 MAX_DEPTH = 300;
constexpr u64 BUDGET = u64{1} << 20;
constexpr usize MAX_PUNYCODE_CHARS = 512;

// An identifier as it appears: its ASCII part, and the Punycode part when encoded.
struct Ident {
  Str ascii;
  Str punycode;
  bool encoded;
};

class Printer {
 public:
  Printer(Str body, bool with_hash, core::fmt::Write* out)
      : s_(body), with_hash_(with_hash), out_(out) {}

  // Walks the whole body: the path, the instantiating crate (not printed) and the end.
  bool symbol() {
    path(true);
    if (ok() && pos_ < s_.len()) {
      u8 c = s_.byte(pos_);
      if (c >= 'A' && c <= 'Z') {
        ++silent_;
        path(false);
        --silent_;
      }
    }
    if (ok() && pos_ != s_.len()) fail();
    return ok();
  }

  bool ok() const { return !failed_; }

 private:
  // ---- input ----
  void fail() { failed_ = true; }
  bool spend() {
    if (failed_) return false;
    if (budget_ == 0) {
      fail();
      return false;
    }
    --budget_;
    return true;
  }
  u8 peek() const { return pos_ < s_.len() ? s_.byte(pos_) : 0; }
  bool eat(u8 c) {
    if (peek() != c) return false;
    ++pos_;
    return true;
  }
  u8 next() {
    if (pos_ >= s_.len()) {
      fail();
      return 0;
    }
    return s_.byte(pos_++);
  }

  u64 base62() {
    if (eat('_')) return 0;
    u64 x = 0;
    for (;;) {
      u8 c = next();
      if (failed_) return 0;
      if (c == '_') break;
      u64 d;
      if (c >= '0' && c <= '9')
        d = c - '0';
      else if (c >= 'a' && c <= 'z')
        d = 10 + (c - 'a');
      else if (c >= 'A' && c <= 'Z')
        d = 36 + (c - 'A');
      else
        return fail(), 0;
      if (x > (~u64{0} - d) / 62) return fail(), 0;
      x = x * 62 + d;
    }
    if (x == ~u64{0}) return fail(), 0;
    return x + 1;
  }
  u64 opt_base62(u8 tag) {
    if (!eat(tag)) return 0;
    u64 x = base62();
    if (x == ~u64{0}) return fail(), 0;
    return x + 1;
  }
  u64 decimal() {
    u8 c = peek();
    if (c < '0' || c > '9') return fail(), 0;
    ++pos_;
    if (c == '0') return 0;
    u64 x = c - '0';
    while (peek() >= '0' && peek() <= '9') {
      if (x > (s_.len() + 10) / 10) return fail(), 0;  // longer than any identifier can be
      x = x * 10 + (next() - '0');
    }
    return x;
  }
  Ident ident_undisambiguated() {
    bool encoded = eat('u');
    u64 len = decimal();
    if (failed_) return Ident{};
    eat('_');
    if (len > s_.len() - pos_) return fail(), Ident{};
    Str bytes = s_.unchecked_slice(pos_, pos_ + len);
    pos_ += len;
    if (!encoded) return Ident{bytes, Str(), false};
    // The basic code points come before the last "_", the encoded deltas after it.
    for (usize i = bytes.len(); i-- > 0;)
      if (bytes.byte(i) == '_')
        return Ident{bytes.unchecked_to(i), bytes.unchecked_from(i + 1), true};
    return Ident{Str(), bytes, true};
  }

  // ---- output ----
  bool print(Str text) {
    if (failed_ || silent_ > 0) return !failed_;
    if (text.len() > budget_) return fail(), false;
    budget_ -= text.len();
    if (out_ != nullptr && out_->write_str(text).is_err()) return fail(), false;
    return true;
  }
  bool print_char(char32_t c) {
    char buf[4];
    u32 v = static_cast<u32>(c);
    usize n;
    if (v < 0x80) {
      buf[0] = static_cast<char>(v);
      n = 1;
    } else if (v < 0x800) {
      buf[0] = static_cast<char>(0xC0 | (v >> 6));
      buf[1] = static_cast<char>(0x80 | (v & 0x3F));
      n = 2;
    } else if (v < 0x10000) {
      buf[0] = static_cast<char>(0xE0 | (v >> 12));
      buf[1] = static_cast<char>(0x80 | ((v >> 6) & 0x3F));
      buf[2] = static_cast<char>(0x80 | (v & 0x3F));
      n = 3;
    } else {
      buf[0] = static_cast<char>(0xF0 | (v >> 18));
      buf[1] = static_cast<char>(0x80 | ((v >> 12) & 0x3F));
      buf[2] = static_cast<char>(0x80 | ((v >> 6) & 0x3F));
      buf[3] = static_cast<char>(0x80 | (v & 0x3F));
      n = 4;
    }
    return print(Str(buf, n));
  }
  bool print_u64(u64 v) {
    core::fmt::NumBuffer b;
    return print(core::fmt::format_into(v, b));
  }
  bool print_hex(u64 v) {
    char buf[16];
    usize n = 0;
    do {
      buf[15 - n++] = "0123456789abcdef"[v & 15];
      v >>= 4;
    } while (v != 0);
    return print(Str(buf + 16 - n, n));
  }
  bool print_ident(const Ident& id) {
    if (!id.encoded) return print(id.ascii);
    return print_punycode(id);
  }
  // RFC 3492 decoding with the usual parameters, into a bounded buffer of code points.
  bool print_punycode(const Ident& id) {
    char32_t out[MAX_PUNYCODE_CHARS];
    usize len = 0;
    for (usize i = 0; i < id.ascii.len(); ++i) {
      if (len == MAX_PUNYCODE_CHARS) return fail(), false;
      out[len++] = id.ascii.byte(i);
    }
    u64 n = 0x80, bias = 72, i = 0;
    usize at = 0;
    Str in = id.punycode;
    while (at < in.len()) {
      u64 old_i = i, w = 1;
      for (u64 k = 36;; k += 36) {
        if (at >= in.len() || !spend()) return fail(), false;
        u8 c = in.byte(at++);
        u64 digit;
        if (c >= 'a' && c <= 'z')
          digit = c - 'a';
        else if (c >= '0' && c <= '9')
          digit = 26 + (c - '0');
        else
          return fail(), false;
        if (digit > (u64{1} << 40) / w) return fail(), false;
        i += digit * w;
        if (i > (u64{1} << 40)) return fail(), false;
        u64 t = k <= bias ? 1 : (k >= bias + 26 ? 26 : k - bias);
        if (digit < t) break;
        w *= 36 - t;
      }
      u64 count = len + 1;
      u64 delta = old_i == 0 ? i / 700 : (i - old_i) / 2;
      delta += delta / count;
      u64 k = 0;
      while (delta > ((36 - 1) * 26) / 2) {
        delta /= 36 - 1;
        k += 36;
      }
      bias = k + (36 * delta) / (delta + 38);
      n += i / count;
      i %= count;
      if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF) || len == MAX_PUNYCODE_CHARS)
        return fail(), false;
      for (usize j = len; j > i; --j) out[j] = out[j - 1];
      out[i] = static_cast<char32_t>(n);
      ++len;
      ++i;
    }
    for (usize j = 0; j < len; ++j)
      if (!print_char(out[j])) return false;
    return true;
  }

  // ---- grammar ----
  struct Nest {
    Printer& p;
    explicit Nest(Printer& printer) : p(printer) {
      if (++p.depth_ > MAX_DEPTH) p.fail();
    }
    ~Nest() { --p.depth_; }
  };

  // Runs `walk` at the target of a back-reference, then comes back.
  template <class F>
  void backref(F&& walk) {
    usize tag_at = pos_ - 1;
    u64 target = base62();
    if (failed_) return;
    if (target >= tag_at) return fail();
    usize saved = pos_;
    pos_ = static_cast<usize>(target);
    walk();
    pos_ = saved;
  }

  void path(bool in_value) {
    Nest nest(*this);
    if (!spend()) return;
    u8 tag = next();
    switch (tag) {
      case 'C': {
        u64 dis = opt_base62('s');
        Ident name = ident_undisambiguated();
        if (failed_) return;
        print_ident(name);
        if (with_hash_ && dis != 0) {
          print("[");
          print_hex(dis - 1);
          print("]");
        }
        return;
      }
      case 'N': {
        u8 ns = next();
        if (!((ns >= 'A' && ns <= 'Z') || (ns >= 'a' && ns <= 'z'))) return fail();
        path(in_value);
        u64 dis = opt_base62('s');
        Ident name = ident_undisambiguated();
        if (failed_) return;
        if (ns >= 'a' && ns <= 'z') {
          if (name.ascii.is_empty() && name.punycode.is_empty()) return;
          print("::");
          print_ident(name);
          return;
        }
        print("::{");
        if (ns == 'C')
          print("closure");
        else if (ns == 'S')
          print("shim");
        else
          print_char(static_cast<char32_t>(ns));
        if (!name.ascii.is_empty() || !name.punycode.is_empty()) {
          print(":");
          print_ident(name);
        }
        print("#");
        print_u64(dis);
        print("}");
        return;
      }
      case 'M':
      case 'X': {
        // The impl's own path says where the impl is; it is not shown.
        opt_base62('s');
        ++silent_;
        path(false);
        --silent_;
        print("<");
        type();
        if (tag == 'X') {
          print(" as ");
          path(false);
        }
        print(">");
        return;
      }
      case 'Y':
        print("<");
        type();
        print(" as ");
        path(false);
        print(">");
        return;
      case 'I':
        path(in_value);
        if (in_value) print("::");
        print("<");
        generic_args_until_end();
        print(">");
        return;
      case 'B':
        backref([&] { path(in_value); });
        return;
      default:
        return fail();
    }
  }

  void generic_args_until_end() {
    for (usize i = 0; ok() && !eat('E'); ++i) {
      if (i > 0) print(", ");
      generic_arg();
    }
  }

  void generic_arg() {
    if (eat('L')) {
      lifetime(base62());
    } else if (eat('K')) {
      constant();
    } else {
      type();
    }
  }

  void lifetime(u64 index) {
    if (failed_) return;
    if (index == 0) {
      print("'_");
      return;
    }
    if (index > bound_lifetimes_) return fail();
    u64 depth = bound_lifetimes_ - index;
    print("'");
    if (depth < 26) {
      print_char(static_cast<char32_t>('a' + depth));
    } else {
      print("_");
      print_u64(depth);
    }
  }

  // A binder: "for<'a, ...> " and the lifetimes it brings into scope for `inner`.
  template <class F>
  void binder(F&& inner) {
    u64 bound = 0;
    if (eat('G')) {
      bound = base62();
      if (failed_) return;
      if (bound >= 1000) return fail();
      bound += 1;
      print("for<");
      for (u64 i = 0; i < bound; ++i) {
        if (i > 0) print(", ");
        bound_lifetimes_ += 1;
        lifetime(1);
      }
      bound_lifetimes_ -= bound;
      print("> ");
    }
    bound_lifetimes_ += bound;
    inner();
    bound_lifetimes_ -= bound;
  }

  static Option<Str> basic_type(u8 tag) {
    switch (tag) {
      case 'a':
        return Str("i8");
      case 'b':
        return Str("bool");
      case 'c':
        return Str("char");
      case 'd':
        return Str("f64");
      case 'e':
        return Str("str");
      case 'f':
        return Str("f32");
      case 'h':
        return Str("u8");
      case 'i':
        return Str("isize");
      case 'j':
        return Str("usize");
      case 'l':
        return Str("i32");
      case 'm':
        return Str("u32");
      case 'n':
        return Str("i128");
      case 'o':
        return Str("u128");
      case 's':
        return Str("i16");
      case 't':
        return Str("u16");
      case 'u':
        return Str("()");
      case 'v':
        return Str("...");
      case 'x':
        return Str("i64");
      case 'y':
        return Str("u64");
      case 'z':
        return Str("!");
      case 'p':
        return Str("_");
      default:
        return None;
    }
  }

  void type() {
    Nest nest(*this);
    if (!spend()) return;
    u8 tag = next();
    if (failed_) return;
    if (Option<Str> basic = basic_type(tag); basic.is_some()) {
      print(*basic);
      return;
    }
    switch (tag) {
      case 'A':
      case 'S':
        print("[");
        type();
        if (tag == 'A') {
          print("; ");
          constant();
        }
        print("]");
        return;
      case 'T': {
        print("(");
        usize n = 0;
        for (; ok() && !eat('E'); ++n) {
          if (n > 0) print(", ");
          type();
        }
        if (n == 1) print(",");
        print(")");
        return;
      }
      case 'R':
      case 'Q':
        print("&");
        if (eat('L')) {
          u64 lt = base62();
          if (lt != 0) {
            lifetime(lt);
            print(" ");
          }
        }
        if (tag == 'Q') print("mut ");
        type();
        return;
      case 'P':
        print("*const ");
        type();
        return;
      case 'O':
        print("*mut ");
        type();
        return;
      case 'F':
        binder([&] { fn_sig(); });
        return;
      case 'D':
        binder([&] { dyn_bounds(); });
        if (!eat('L')) return fail();
        if (u64 lt = base62(); lt != 0) {
          print(" + ");
          lifetime(lt);
        }
        return;
      case 'B':
        backref([&] { type(); });
        return;
      default:
        --pos_;
        path(false);
        return;
    }
  }

  void fn_sig() {
    if (eat('U')) print("unsafe ");
    if (eat('K')) {
      print("extern \"");
      if (eat('C')) {
        print("C");
      } else {
        Ident abi = ident_undisambiguated();
        if (failed_ || abi.encoded) return fail();
        // "_" stands for "-" in the names of calling conventions.
        for (usize i = 0; i < abi.ascii.len(); ++i)
          print_char(abi.ascii.byte(i) == '_' ? U'-' : static_cast<char32_t>(abi.ascii.byte(i)));
      }
      print("\" ");
    }
    print("fn(");
    for (usize i = 0; ok() && !eat('E'); ++i) {
      if (i > 0) print(", ");
      type();
    }
    print(")");
    if (eat('u')) return;  // returns ()
    print(" -> ");
    type();
  }

  void dyn_bounds() {
    print("dyn ");
    for (usize i = 0; ok() && !eat('E'); ++i) {
      if (i > 0) print(" + ");
      dyn_trait();
    }
  }

  // A trait path with its associated-type bindings inside the same angle brackets.
  void dyn_trait() {
    Nest nest(*this);
    bool open = false;
    if (peek() == 'I') {
      ++pos_;
      path(false);
      print("<");
      generic_args_until_end();
      open = true;
    } else {
      path(false);
    }
    while (ok() && eat('p')) {
      print(open ? ", " : "<");
      open = true;
      Ident name = ident_undisambiguated();
      if (failed_) return;
      print_ident(name);
      print(" = ");
      type();
    }
    if (open) print(">");
  }

  // The hexadecimal digits up to "_" (at most 32 of them, a 128-bit value).
  bool hex_u128(unsigned __int128& value, usize& digits) {
    value = 0;
    digits = 0;
    for (;;) {
      u8 c = next();
      if (failed_) return false;
      if (c == '_') return true;
      u32 d;
      if (c >= '0' && c <= '9')
        d = c - '0';
      else if (c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
      else
        return fail(), false;
      if (++digits > 32) return fail(), false;
      value = value * 16 + d;
    }
  }

  void constant() {
    Nest nest(*this);
    if (!spend()) return;
    if (eat('p')) {
      print("_");
      return;
    }
    if (eat('B')) {
      backref([&] { constant(); });
      return;
    }
    u8 tag = next();
    if (failed_) return;
    switch (tag) {
      case 'a':
      case 'h':
      case 'i':
      case 'j':
      case 'l':
      case 'm':
      case 'n':
      case 'o':
      case 's':
      case 't':
      case 'x':
      case 'y': {
        bool negative = eat('n');
        unsigned __int128 v;
        usize digits;
        if (!hex_u128(v, digits)) return;
        if (negative) print("-");
        core::fmt::NumBuffer b;
        print(core::fmt::format_into(v, b));
        return;
      }
      case 'b': {
        unsigned __int128 v;
        usize digits;
        if (!hex_u128(v, digits)) return;
        if (v > 1) return fail();
        print(v == 1 ? "true" : "false");
        return;
      }
      case 'c': {
        unsigned __int128 v;
        usize digits;
        if (!hex_u128(v, digits)) return;
        if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return fail();
        char32_t c = static_cast<char32_t>(v);
        print_debug(Option<char32_t>(c), Str());
        return;
      }
      case 'e': {
        // UTF-8 bytes, two hexadecimal digits each.
        usize start = pos_;
        while (ok() && peek() != '_') next();
        if (!eat('_')) return fail();
        Str hex = s_.unchecked_slice(start, pos_ - 1);
        if (hex.len() % 2 != 0 || hex.len() / 2 > 4096) return fail();
        u8 bytes[4096];
        for (usize i = 0; i < hex.len() / 2; ++i) {
          u32 hi = hex_digit(hex.byte(2 * i)), lo = hex_digit(hex.byte(2 * i + 1));
          if (hi > 15 || lo > 15) return fail();
          bytes[i] = static_cast<u8>(hi * 16 + lo);
        }
        auto text = core::str::from_utf8(Slice<u8>(bytes, hex.len() / 2));
        if (text.is_err()) return fail();
        print_debug(None, *text);
        return;
      }
      default:
        return fail();
    }
  }

  static u32 hex_digit(u8 c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 16;
  }

  // A character or text constant in its Debug form ('x', "text"), through a formatter.
  void print_debug(Option<char32_t> c, Str text) {
    struct Sink final : core::fmt::Write {
      Printer* p;
      core::fmt::Result write_str(Str s) override {
        return p->print(s) ? core::fmt::ok() : core::fmt::err();
      }
    } sink;
    sink.p = this;
    core::fmt::Formatter f(sink);
    if (c.is_some())
      (void)core::fmt::Debug<char32_t>::fmt(*c, f);
    else
      (void)core::fmt::Debug<Str>::fmt(text, f);
  }

  Str s_;
  bool with_hash_;
  core::fmt::Write* out_;
  usize pos_ = 0;
  u32 depth_ = 0;
  u32 silent_ = 0;
  u64 budget_ = BUDGET;
  u64 bound_lifetimes_ = 0;
  bool failed_ = false;
};

}  // namespace

Option<Parsed> parse_v0(Str s) {
  Str rest;
  if (s.starts_with("_R"))
    rest = s.unchecked_from(2);
  else if (s.starts_with("R"))
    rest = s.unchecked_from(1);
  else if (s.starts_with("__R"))
    rest = s.unchecked_from(3);
  else
    return None;
  // A path starts with an upper-case tag; an explicit encoding version is not understood.
  if (rest.is_empty() || rest.byte(0) < 'A' || rest.byte(0) > 'Z') return None;
  usize end = 0;
  while (end < rest.len() && rest.byte(end) != '.' && rest.byte(end) != '$') ++end;
  Str body = rest.unchecked_to(end);
  Printer check(body, true, nullptr);
  if (!check.symbol()) return None;
  Printer check_short(body, false, nullptr);
  if (!check_short.symbol()) return None;
  return Option<Parsed>(Parsed{body, rest.unchecked_from(end)});
}

bool write_v0(Str body, bool with_hash, core::fmt::Write* out) {
  Printer p(body, with_hash, out);
  return p.symbol();
}

}  // namespace vela::std::backtrace::demangle
