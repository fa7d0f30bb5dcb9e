// Ancillary data of Unix-domain sockets: descriptors (SCM_RIGHTS) and credentials
// (SCM_CREDENTIALS) sent and received beside the bytes of a message.
//
//   u8 space[64];
//   SocketAncillary ancillary(MutSlice<u8>(space, 64));
//   ancillary.add_fds({file_fd});                      // false when it does not fit
//   stream.send_vectored_with_ancillary(bufs, ancillary);
//
// The buffer is the caller's and holds control messages in the kernel's layout: a 16-byte
// header (length as 64 bits, level and type as 32 bits each) and the data, each message
// padded to a multiple of 8 bytes. One descriptor therefore takes 24 bytes; each add_fds or
// add_creds call adds one message. Nothing needs to be aligned: the records are copied, not
// accessed in place.
//
// Receiving (recv_vectored_with_ancillary) fills the buffer with what the kernel sent and
// sets `truncated` when the control data did not fit (descriptors that did not fit are
// closed by the kernel). Received descriptors are close-on-exec (MSG_CMSG_CLOEXEC) and belong
// to the receiver, who must close them or hand them to an owner (OwnedFd::from_raw_fd).
#pragma once

#include "vela/core/fmt/formatter.h"
#include "vela/core/option/option.h"
#include "vela/core/result/result.h"
#include "vela/slice.h"
#include "vela/std/io/error.h"
#include "vela/std/io/io_slice.h"
#include "vela/std/os/fd/owned.h"
#include "vela/std/os/unix/net/addr.h"
#include "vela/std/path/path.h"
#include "vela/std/sys/net/connection/socket.h"
#include "vela/types.h"

#ifdef unix
#undef unix
#endif

namespace vela::std::os::unix::net::ancillary {

using os::fd::RawFd;

// The credentials of a process as SCM_CREDENTIALS carries them: pid, uid, gid.
class SocketCred {
 public:
  // All zero.
  constexpr SocketCred() = default;
  static constexpr SocketCred new_() { return SocketCred(); }

  constexpr void set_pid(i32 pid) { pid_ = pid; }
  constexpr i32 get_pid() const { return pid_; }
  constexpr void set_uid(u32 uid) { uid_ = uid; }
  constexpr u32 get_uid() const { return uid_; }
  constexpr void set_gid(u32 gid) { gid_ = gid; }
  constexpr u32 get_gid() const { return gid_; }

  friend constexpr bool operator==(const SocketCred&, const SocketCred&) = default;

 private:
  i32 pid_ = 0;
  u32 uid_ = 0;
  u32 gid_ = 0;
};
static_assert(sizeof(SocketCred) == 12);

// The descriptors of one SCM_RIGHTS message, 4 bytes each.
class ScmRights {
 public:
  explicit ScmRights(Slice<u8> data) : data_(data) {}
  Option<RawFd> next();

 private:
  Slice<u8> data_;
};

// The credentials of one SCM_CREDENTIALS message, 12 bytes each.
class ScmCredentials {
 public:
  explicit ScmCredentials(Slice<u8> data) : data_(data) {}
  Option<SocketCred> next();

 private:
  Slice<u8> data_;
};

// One control message the library understands.
class AncillaryData {
 public:
  enum class Kind : u8 { ScmRights, ScmCredentials };

  static AncillaryData scm_rights(Slice<u8> data) { return AncillaryData(Kind::ScmRights, data); }
  static AncillaryData scm_credentials(Slice<u8> data) {
    return AncillaryData(Kind::ScmCredentials, data);
  }

  Kind kind() const { return kind_; }
  bool is_scm_rights() const { return kind_ == Kind::ScmRights; }
  bool is_scm_credentials() const { return kind_ == Kind::ScmCredentials; }
  // The items; an empty iterator for the other kind.
  ScmRights rights() const { return ScmRights(kind_ == Kind::ScmRights ? data_ : Slice<u8>()); }
  ScmCredentials credentials() const {
    return ScmCredentials(kind_ == Kind::ScmCredentials ? data_ : Slice<u8>());
  }
  Slice<u8> data() const { return data_; }

 private:
  AncillaryData(Kind kind, Slice<u8> data) : kind_(kind), data_(data) {}
  Kind kind_;
  Slice<u8> data_;
};

// A control message of another level or type.
class AncillaryError {
 public:
  enum class Kind : u8 { Unknown };
  static constexpr AncillaryError unknown(i32 cmsg_level, i32 cmsg_type) {
    return AncillaryError(cmsg_level, cmsg_type);
  }
  constexpr Kind kind() const { return Kind::Unknown; }
  constexpr i32 cmsg_level() const { return level_; }
  constexpr i32 cmsg_type() const { return type_; }
  friend constexpr bool operator==(const AncillaryError&, const AncillaryError&) = default;

 private:
  constexpr AncillaryError(i32 level, i32 type) : level_(level), type_(type) {}
  i32 level_;
  i32 type_;
};

// The control messages of a buffer, in order.
class Messages {
 public:
  explicit Messages(Slice<u8> used) : used_(used) {}
  Option<core::result::Result<AncillaryData, AncillaryError>> next();

 private:
  Slice<u8> used_;
  Option<usize> current_;  // offset of the message handed out last
};

class SocketAncillary {
 public:
  // Control messages in `buffer`, none yet.
  explicit SocketAncillary(MutSlice<u8> buffer) : buffer_(buffer) {}

  usize capacity() const { return buffer_.len(); }
  bool is_empty() const { return length_ == 0; }
  usize len() const { return length_; }
  Messages messages() const { return Messages(Slice<u8>(buffer_.data(), length_)); }
  // Whether the last receive had more control data than the buffer held.
  bool truncated() const { return truncated_; }

  // One SCM_RIGHTS message with the descriptors; false, with nothing changed but the
  // truncated flag, when it does not fit.
  bool add_fds(Slice<RawFd> fds);
  // One SCM_CREDENTIALS message with the credentials (the receiver must have set passcred).
  bool add_creds(Slice<SocketCred> creds);
  // Forgets the messages (and the truncated flag); the buffer is kept.
  void clear() {
    length_ = 0;
    truncated_ = false;
  }

  // What sending and receiving read and set.
  MutSlice<u8> buffer() const { return buffer_; }
  void set_received(usize length, bool truncated) {
    length_ = length;
    truncated_ = truncated;
  }
  void clear_truncated() { truncated_ = false; }

 private:
  bool add_message(i32 type, const void* items, usize count, usize item_size);

  MutSlice<u8> buffer_;
  usize length_ = 0;
  bool truncated_ = false;
};

// What a datagram receive with ancillary data returns.
struct RecvAncillaryFrom {
  usize len;
  bool truncated;  // the datagram was longer than the buffers (MSG_TRUNC)
  SocketAddr addr;
};
struct RecvAncillary {
  usize len;
  bool truncated;
};

// recvmsg with MSG_CMSG_CLOEXEC into the buffers and the whole ancillary buffer, with the
// sender's address. The ancillary buffer's length and truncated flag are set from the result.
io::Result<RecvAncillaryFrom> recv_vectored_with_ancillary_from(const sys::net::Socket& socket,
                                                                MutSlice<io::IoSliceMut> bufs,
                                                                SocketAncillary& ancillary);
// The same without the address.
io::Result<RecvAncillary> recv_vectored_with_ancillary(const sys::net::Socket& socket,
                                                       MutSlice<io::IoSliceMut> bufs,
                                                       SocketAncillary& ancillary);
// sendmsg of the buffers and the ancillary buffer's messages (no control data when it has
// none), to `path` when given (converted like every socket path, with the same errors).
io::Result<usize> send_vectored_with_ancillary_to(const sys::net::Socket& socket,
                                                  Slice<io::IoSlice> bufs,
                                                  SocketAncillary& ancillary,
                                                  Option<path::Path> path);

}  // namespace vela::std::os::unix::net::ancillary

namespace vela::std::os::unix::net {
using ancillary::AncillaryData;
using ancillary::AncillaryError;
using ancillary::Messages;
using ancillary::ScmCredentials;
using ancillary::ScmRights;
using ancillary::SocketAncillary;
using ancillary::SocketCred;
}  // namespace vela::std::os::unix::net

namespace vela::core::fmt {

// Unknown { cmsg_level: 1, cmsg_type: 3 }
template <>
struct Debug<::vela::std::os::unix::net::AncillaryError> {
  static Result fmt(const ::vela::std::os::unix::net::AncillaryError& e, Formatter& f);
};
// SocketCred { pid: 1, uid: 0, gid: 0 }
template <>
struct Debug<::vela::std::os::unix::net::SocketCred> {
  static Result fmt(const ::vela::std::os::unix::net::SocketCred& c, Formatter& f);
};

}  // namespace vela::core::fmt
