// io::Error: the error of every operation that reaches the operating system or a byte stream.
//
// An Error is one machine word that is never zero. Its two low bits select what the rest holds:
//
//   tag   representation   payload
//   0b00  SimpleMessage    address of a static SimpleMessage record (aligned, low bits clear)
//   0b01  Custom           address of a heap Custom record, plus 1
//   0b10  Os               the errno value (RawOsError, 32 bits) in bits 32..63; bits 2..31 zero
//   0b11  Simple           the ErrorKind in bits 32..63; bits 2..31 zero
//
// Only the Custom form owns memory (a record holding a kind and a boxed error object, made by
// Error::new_ and Error::other); a fixed text or an OS code costs no allocation, and the text
// of an OS code is produced only when the error is printed. Errors move and are never copied.
//
// io::Result<T> is either a T or an Error. The result of an operation that produces no value,
// io::Result<Unit>, is a single word: zero for success, otherwise the error's word.
//
//   io::Result<usize> n = fd.read(buf);
//   if (n.is_err() && n.error().kind() == io::ErrorKind::Interrupted) ...
//   return Err(io::Error::new_(io::ErrorKind::InvalidInput, "bad header"));
//   return Err(VELA_IO_CONST_ERROR(io::ErrorKind::UnexpectedEof, "failed to fill whole buffer"));
#pragma once

#include <type_traits>

#include "vela/alloc/boxed/box.h"
#include "vela/alloc/boxed/error_box.h"
#include "vela/alloc/ffi/c_str.h"
#include "vela/alloc/string/string.h"
#include "vela/core/error/error.h"
#include "vela/core/fmt/formatter.h"
#include "vela/core/mem/move.h"
#include "vela/core/option/option.h"
#include "vela/core/panic/location.h"
#include "vela/core/result/result.h"
#include "vela/core/str/str.h"
#include "vela/std/io/error/error_kind.h"
#include "vela/types.h"

namespace vela::std::io::error {

// An operating-system error code (errno).
using RawOsError = i32;

// A fixed error text with its kind. Records live in read-only data for the life of the
// process; their alignment keeps the two tag bits of their address clear.
struct alignas(8) SimpleMessage {
  ErrorKind kind;
  Str message;
};

// A SimpleMessage record for a static constant:
//   static constexpr SimpleMessage NO_ROOM = const_error(ErrorKind::StorageFull, "no room");
consteval SimpleMessage const_error(ErrorKind kind, Str message) {
  return SimpleMessage{kind, message};
}

// The heap record of an error that carries an error object.
struct Custom {
  ErrorKind kind;
  ::vela::alloc::boxed::ErrorBox error;
};

// The unpacked view of an error word.
struct ErrorData {
  enum Tag : u8 { Os, Simple, SimpleMessage, Custom };
  Tag tag;
  union {
    RawOsError code;                      // Os
    ErrorKind kind;                       // Simple
    const error::SimpleMessage* message;  // SimpleMessage
    error::Custom* custom;                // Custom: the record (see Repr::into_data)
  };

  static ErrorData os(RawOsError c) {
    ErrorData d{Os, {}};
    d.code = c;
    return d;
  }
  static ErrorData simple(ErrorKind k) {
    ErrorData d{Simple, {}};
    d.kind = k;
    return d;
  }
  static ErrorData simple_message(const error::SimpleMessage& m) {
    ErrorData d{SimpleMessage, {}};
    d.message = &m;
    return d;
  }
  static ErrorData custom_record(error::Custom* c) {
    ErrorData d{Custom, {}};
    d.custom = c;
    return d;
  }
};

class Error;

namespace repr_bitpacked {

inline constexpr usize TAG_MASK = 0b11;
inline constexpr usize TAG_SIMPLE_MESSAGE = 0b00;
inline constexpr usize TAG_CUSTOM = 0b01;
inline constexpr usize TAG_OS = 0b10;
inline constexpr usize TAG_SIMPLE = 0b11;

// The packed word. It owns the Custom record when it holds one.
class Repr {
 public:
  // Packs `data`; a Custom record passes into the word's ownership.
  static Repr new_(ErrorData data);
  static Repr new_os(RawOsError code) {
    return Repr((static_cast<usize>(static_cast<u32>(code)) << 32) | TAG_OS);
  }
  static Repr new_simple(ErrorKind kind) {
    return Repr((static_cast<usize>(kind) << 32) | TAG_SIMPLE);
  }
  static Repr new_simple_message(const SimpleMessage& message) {
    return Repr(reinterpret_cast<usize>(&message) | TAG_SIMPLE_MESSAGE);
  }
  static Repr new_custom(::vela::alloc::boxed::Box<Custom>&& custom) {
    return Repr(reinterpret_cast<usize>(custom.into_raw()) | TAG_CUSTOM);
  }

  Repr(Repr&& o) noexcept : bits_(o.bits_) { o.bits_ = MOVED_FROM; }
  Repr& operator=(Repr&& o) noexcept(false) {
    if (this != &o) {
      usize b = o.bits_;
      o.bits_ = MOVED_FROM;
      drop();
      bits_ = b;
    }
    return *this;
  }
  Repr(const Repr&) = delete;
  Repr& operator=(const Repr&) = delete;
  // Frees the Custom record and its error object, whose destructor may unwind.
  ~Repr() noexcept(false) { drop(); }

  // The view of the word; a Custom record stays owned by this Repr.
  ErrorData data() const {
    switch (bits_ & TAG_MASK) {
      case TAG_OS:
        return ErrorData::os(static_cast<RawOsError>(static_cast<u32>(bits_ >> 32)));
      case TAG_SIMPLE:
        return ErrorData::simple(static_cast<ErrorKind>(bits_ >> 32));
      case TAG_SIMPLE_MESSAGE:
        return ErrorData::simple_message(*reinterpret_cast<const SimpleMessage*>(bits_));
      default:
        return ErrorData::custom_record(reinterpret_cast<Custom*>(bits_ - TAG_CUSTOM));
    }
  }
  // The view, with the Custom record handed to the caller (who frees it through Box).
  ErrorData into_data() && {
    ErrorData d = data();
    bits_ = MOVED_FROM;
    return d;
  }

  usize bits() const { return bits_; }
  usize tag() const { return bits_ & TAG_MASK; }

 private:
  friend class error::Error;
  // What a moved-from word holds: a bare kind, which owns nothing.
  static constexpr usize MOVED_FROM =
      (static_cast<usize>(ErrorKind::Uncategorized) << 32) | TAG_SIMPLE;

  explicit Repr(usize bits) : bits_(bits) {}
  void drop() {
    if ((bits_ & TAG_MASK) != TAG_CUSTOM) return;
    Custom* c = reinterpret_cast<Custom*>(bits_ - TAG_CUSTOM);
    bits_ = MOVED_FROM;
    (void)::vela::alloc::boxed::Box<Custom>::from_raw(c);
  }

  usize bits_;
};

}  // namespace repr_bitpacked

using repr_bitpacked::Repr;

class Error {
 public:
  // An error with a caller's error object. A text (Str, String, or a literal) is stored as
  // an owned string (an empty text allocates nothing) whose Display writes it padded like any
  // text and whose Debug writes it quoted.
  static Error new_(ErrorKind kind, Str message);
  static Error new_(ErrorKind kind, ::vela::alloc::string::String&& message);
  static Error new_(ErrorKind kind, const char* message) { return new_(kind, Str(message)); }
  static Error new_(ErrorKind kind, ::vela::alloc::boxed::ErrorBox&& error) {
    return _new(kind, ::std::move(error));
  }
  template <class E>
  requires ::vela::alloc::boxed::ErrorObject<::std::remove_cvref_t<E>>
  static Error new_(ErrorKind kind, E&& error) {
    return _new(kind, ::vela::alloc::boxed::ErrorBox::from(::std::forward<E>(error)));
  }
  // Allocates the Custom record for a boxed object. When that allocation fails, the object is
  // dropped first and the failure goes to the allocation-error path.
  static Error _new(ErrorKind kind, ::vela::alloc::boxed::ErrorBox&& error);

  // new_ with the kind Other.
  template <class E>
  static Error other(E&& error) {
    return new_(ErrorKind::Other, ::std::forward<E>(error));
  }

  static Error from_raw_os_error(RawOsError code) { return Error(Repr::new_os(code)); }
  // The calling thread's errno as an error. Call it right after the failing call, on the same
  // thread, before anything else can change errno.
  static Error last_os_error();
  // A bare kind.
  static Error from(ErrorKind kind) { return Error(Repr::new_simple(kind)); }
  // An interior NUL in the bytes of a new C string: the bytes are dropped and the fixed text
  // "data provided contains a nul byte" (InvalidInput) stands for the error.
  static Error from(::vela::alloc::ffi::c_str::NulError&& e);
  explicit Error(ErrorKind kind) : repr_(Repr::new_simple(kind)) {}
  // A fixed text; the record must have static storage (see const_error).
  static Error from_static_message(const SimpleMessage& message) {
    return Error(Repr::new_simple_message(message));
  }
  static Error from_static_message(const SimpleMessage&& message) = delete;

  Error(Error&&) noexcept = default;
  Error& operator=(Error&&) noexcept(false) = default;
  Error(const Error&) = delete;
  Error& operator=(const Error&) = delete;

  ErrorKind kind() const;
  Option<RawOsError> raw_os_error() const {
    if (repr_.tag() != repr_bitpacked::TAG_OS) return None;
    return Option<RawOsError>(static_cast<RawOsError>(static_cast<u32>(repr_.bits() >> 32)));
  }
  // True exactly when the kind is Interrupted; the retry loops of the library ask this. An OS
  // error answers from its code (EINTR is 4 on Linux) without consulting the errno table.
  bool is_interrupted() const {
    if (repr_.tag() == repr_bitpacked::TAG_OS) return (repr_.bits() >> 32) == EINTR_CODE;
    return kind() == ErrorKind::Interrupted;
  }

  // The boxed object of a Custom error, or nothing for the other representations.
  const core::error::Error* get_ref() const;
  core::error::Error* get_mut();
  Option<::vela::alloc::boxed::ErrorBox> into_inner() &&;
  // The boxed object as an E when it is one; otherwise the error itself, unchanged.
  template <class E>
  core::result::Result<::vela::alloc::boxed::Box<E>, Error> downcast() && {
    if (repr_.tag() == repr_bitpacked::TAG_CUSTOM && custom()->error.is<E>())
      return Ok(*custom()->error.downcast<E>());
    return Err(::std::move(*this));
  }

  // The error interface's queries: those of the boxed object for a Custom error, none
  // otherwise.
  const core::error::Error* source() const;
  const core::error::Error* cause() const;
  Str description() const;

  const Repr& repr() const { return repr_; }

 private:
  template <class T, class E>
  friend class core::result::Result;

  static constexpr usize EINTR_CODE = 4;

  explicit Error(Repr&& repr) : repr_(::std::move(repr)) {}
  // The word of a successful unit result, which no real error has.
  static Error success_word() { return Error(Repr(0)); }
  bool is_success_word() const { return repr_.bits_ == 0; }
  void set_success_word() { repr_.bits_ = 0; }
  Custom* custom() const {
    return reinterpret_cast<Custom*>(repr_.bits() - repr_bitpacked::TAG_CUSTOM);
  }

  Repr repr_;
};

// The static messages of the I/O layer itself.
inline constexpr SimpleMessage FAILED_TO_FILL_WHOLE_BUFFER =
    const_error(ErrorKind::UnexpectedEof, "failed to fill whole buffer");
inline constexpr SimpleMessage FAILED_TO_WRITE_WHOLE_BUFFER =
    const_error(ErrorKind::WriteZero, "failed to write whole buffer");
inline constexpr SimpleMessage INVALID_UTF8 =
    const_error(ErrorKind::InvalidData, "stream did not contain valid UTF-8");
inline constexpr SimpleMessage FAILED_TO_WRITE_BUFFERED_DATA =
    const_error(ErrorKind::WriteZero, "failed to write the buffered data");
// The conversion of a C-string error (an interior NUL) into an I/O error.
inline constexpr SimpleMessage NUL_BYTE_IN_DATA =
    const_error(ErrorKind::InvalidInput, "data provided contains a nul byte");
// A path that cannot become a C string because it holds a NUL byte.
inline constexpr SimpleMessage NUL_BYTE_IN_FILE_NAME =
    const_error(ErrorKind::InvalidInput, "file name contained an unexpected NUL byte");

}  // namespace vela::std::io::error

namespace vela::core::fmt {

// Display: the text of a fixed message (padded like any text); for an OS code the C library's
// text and " (os error N)" (written as a composite format, so width does not apply); the
// description of a bare kind; the boxed object's Display for a Custom error.
template <>
struct Display<::vela::std::io::error::Error> {
  static Result fmt(const ::vela::std::io::error::Error& e, Formatter& f);
};
// Debug: Os { code, kind, message }, Custom { kind, error }, Kind(kind) or
// Error { kind, message }.
template <>
struct Debug<::vela::std::io::error::Error> {
  static Result fmt(const ::vela::std::io::error::Error& e, Formatter& f);
};
template <>
struct Debug<::vela::std::io::error::Repr> {
  static Result fmt(const ::vela::std::io::error::Repr& r, Formatter& f);
};
template <>
struct Debug<::vela::std::io::error::Custom> {
  static Result fmt(const ::vela::std::io::error::Custom& c, Formatter& f);
};

}  // namespace vela::core::fmt

// The result of an operation without a value: one word, zero for success.
namespace vela::core::result {

template <>
class [[nodiscard]] Result<Unit, ::vela::std::io::error::Error> {
  using Error = ::vela::std::io::error::Error;

 public:
  using value_type = Unit;
  using error_type = Error;

  Result(OkValue<Unit>&&) : err_(Error::success_word()) {}
  template <class U>
  Result(ErrValue<U>&& e) : err_(::std::forward<U>(e.error)) {}
  static Result ok(Unit = {}) { return Result(OkValue<Unit>{}); }
  static Result err(Error e) { return Result(ErrValue<Error>{::std::move(e)}); }

  Result(Result&& o) noexcept : err_(::std::move(o.err_)) { o.err_.set_success_word(); }
  Result& operator=(Result&& o) noexcept(false) {
    if (this != &o) {
      err_ = ::std::move(o.err_);
      o.err_.set_success_word();
    }
    return *this;
  }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  ~Result() noexcept(false) = default;

  bool is_ok() const { return err_.is_success_word(); }
  bool is_err() const { return !err_.is_success_word(); }

  Unit value() const { return Unit{}; }
  Unit operator*() const { return Unit{}; }
  // Success, or a panic with "called `Result::unwrap()` on an `Err` value: " and the
  // error's Debug form.
  Unit unwrap(const panic::location::Location& loc = panic::location::Location::caller()) const {
    if (is_err()) unwrap_failed(UNWRAP_MESSAGE, fmt::DynDebug(err_), loc);
    return Unit{};
  }
  Unit expect(Str message,
              const panic::location::Location& loc = panic::location::Location::caller()) const {
    if (is_err()) unwrap_failed(message, fmt::DynDebug(err_), loc);
    return Unit{};
  }

  // The error; the caller has checked is_err().
  Error& error() & { return err_; }
  const Error& error() const& { return err_; }
  Error&& error() && { return ::std::move(err_); }

 private:
  Error err_;
};

}  // namespace vela::core::result

namespace vela::std::io {

using error::Error;
using error::ErrorKind;
using error::RawOsError;
using error::SimpleMessage;

template <class T>
using Result = core::result::Result<T, error::Error>;
static_assert(sizeof(Result<Unit>) == sizeof(void*), "a unit I/O result is one word");

}  // namespace vela::std::io

// An io::Error for a fixed text, without allocation, as one expression:
//   return Err(VELA_IO_CONST_ERROR(ErrorKind::InvalidInput, "invalid port value"));
#define VELA_IO_CONST_ERROR(kind, text)                                                 \
  (::vela::std::io::error::Error::from_static_message(                                  \
      []() -> const ::vela::std::io::error::SimpleMessage& {                            \
        static constexpr ::vela::std::io::error::SimpleMessage message{(kind), (text)}; \
        return message;                                                                 \
      }()))

// Returns early from the enclosing function with the error of `result` (an lvalue
// io::Result) when it failed.
#define VELA_IO_TRY(io_result)                                          \
  do {                                                                  \
    if (__builtin_expect((io_result).is_err(), 0))                      \
      return ::vela::core::result::Err(::std::move(io_result).error()); \
  } while (0)
