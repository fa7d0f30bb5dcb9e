// The error values of the channels: why a receive or a send did not complete.
//
// Sending errors give the unsent value back. Every text is written through `pad`.
#pragma once

#include "vela/core/fmt/error.h"
#include "vela/core/fmt/traits.h"
#include "vela/core/mem/move.h"
#include "vela/types.h"

namespace vela::std::sync::mpsc {

// The sending half is gone and the channel is empty: "receiving on a closed channel".
struct RecvError {
  friend constexpr bool operator==(RecvError, RecvError) = default;
};

// "receiving on an empty channel" / "receiving on a closed channel".
enum class TryRecvError : u8 { Empty, Disconnected };

// "timed out waiting on channel" / "channel is empty and sending half is closed".
enum class RecvTimeoutError : u8 { Timeout, Disconnected };

// The receiving half is gone: "sending on a closed channel". Holds the value.
template <class T>
struct SendError {
  T value;
};

// "sending on a full channel" / "sending on a closed channel". Holds the value.
template <class T>
class TrySendError {
 public:
  enum class Kind : u8 { Full, Disconnected };
  TrySendError(Kind kind, T value) : kind_(kind), value_(::std::move(value)) {}
  Kind kind() const { return kind_; }
  T into_inner() && { return ::std::move(value_); }

 private:
  Kind kind_;
  T value_;
};

// "timed out waiting on send operation" / "sending on a disconnected channel". Holds the value.
template <class T>
class SendTimeoutError {
 public:
  enum class Kind : u8 { Timeout, Disconnected };
  SendTimeoutError(Kind kind, T value) : kind_(kind), value_(::std::move(value)) {}
  Kind kind() const { return kind_; }
  T into_inner() && { return ::std::move(value_); }

 private:
  Kind kind_;
  T value_;
};

// The texts, shared by every instance of the generic errors.
Str recv_error_text();
Str try_recv_error_text(TryRecvError e);
Str recv_timeout_error_text(RecvTimeoutError e);
Str send_error_text();
Str try_send_error_text(bool full);
Str send_timeout_error_text(bool timeout);
core::fmt::Result pad_text(core::fmt::Formatter& f, Str text);
core::fmt::Result write_text(core::fmt::Formatter& f, Str text);

}  // namespace vela::std::sync::mpsc

namespace vela::core::fmt {

template <>
struct Display<std::sync::mpsc::RecvError> {
  static Result fmt(const std::sync::mpsc::RecvError&, Formatter& f) {
    return std::sync::mpsc::pad_text(f, std::sync::mpsc::recv_error_text());
  }
};
// "RecvError"
template <>
struct Debug<std::sync::mpsc::RecvError> {
  static Result fmt(const std::sync::mpsc::RecvError&, Formatter& f) {
    return std::sync::mpsc::write_text(f, "RecvError");
  }
};
template <>
struct Display<std::sync::mpsc::TryRecvError> {
  static Result fmt(const std::sync::mpsc::TryRecvError& e, Formatter& f) {
    return std::sync::mpsc::pad_text(f, std::sync::mpsc::try_recv_error_text(e));
  }
};
// "Empty" / "Disconnected"
template <>
struct Debug<std::sync::mpsc::TryRecvError> {
  static Result fmt(const std::sync::mpsc::TryRecvError& e, Formatter& f) {
    return std::sync::mpsc::write_text(
        f, e == std::sync::mpsc::TryRecvError::Empty ? "Empty" : "Disconnected");
  }
};
template <>
struct Display<std::sync::mpsc::RecvTimeoutError> {
  static Result fmt(const std::sync::mpsc::RecvTimeoutError& e, Formatter& f) {
    return std::sync::mpsc::pad_text(f, std::sync::mpsc::recv_timeout_error_text(e));
  }
};
// "Timeout" / "Disconnected"
template <>
struct Debug<std::sync::mpsc::RecvTimeoutError> {
  static Result fmt(const std::sync::mpsc::RecvTimeoutError& e, Formatter& f) {
    return std::sync::mpsc::write_text(
        f, e == std::sync::mpsc::RecvTimeoutError::Timeout ? "Timeout" : "Disconnected");
  }
};
template <class T>
struct Display<std::sync::mpsc::SendError<T>> {
  static Result fmt(const std::sync::mpsc::SendError<T>&, Formatter& f) {
    return std::sync::mpsc::pad_text(f, std::sync::mpsc::send_error_text());
  }
};
// "SendError { .. }": the value is not shown.
template <class T>
struct Debug<std::sync::mpsc::SendError<T>> {
  static Result fmt(const std::sync::mpsc::SendError<T>&, Formatter& f) {
    return std::sync::mpsc::write_text(f, "SendError { .. }");
  }
};
template <class T>
struct Display<std::sync::mpsc::TrySendError<T>> {
  static Result fmt(const std::sync::mpsc::TrySendError<T>& e, Formatter& f) {
    return std::sync::mpsc::pad_text(
        f, std::sync::mpsc::try_send_error_text(e.kind() ==
                                                std::sync::mpsc::TrySendError<T>::Kind::Full));
  }
};
// "Full(..)" / "Disconnected(..)"
template <class T>
struct Debug<std::sync::mpsc::TrySendError<T>> {
  static Result fmt(const std::sync::mpsc::TrySendError<T>& e, Formatter& f) {
    return std::sync::mpsc::write_text(f, e.kind() == std::sync::mpsc::TrySendError<T>::Kind::Full
                                              ? "Full(..)"
                                              : "Disconnected(..)");
  }
};
template <class T>
struct Display<std::sync::mpsc::SendTimeoutError<T>> {
  static Result fmt(const std::sync::mpsc::SendTimeoutError<T>& e, Formatter& f) {
    return std::sync::mpsc::pad_text(
        f, std::sync::mpsc::send_timeout_error_text(
               e.kind() == std::sync::mpsc::SendTimeoutError<T>::Kind::Timeout));
  }
};
// "Timeout(..)" / "Disconnected(..)"
template <class T>
struct Debug<std::sync::mpsc::SendTimeoutError<T>> {
  static Result fmt(const std::sync::mpsc::SendTimeoutError<T>& e, Formatter& f) {
    return std::sync::mpsc::write_text(
        f, e.kind() == std::sync::mpsc::SendTimeoutError<T>::Kind::Timeout ? "Timeout(..)"
                                                                           : "Disconnected(..)");
  }
};

}  // namespace vela::core::fmt
