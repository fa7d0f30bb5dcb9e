/*
 * Packs descriptors and credentials into control messages, walks them back out, and passes the
 * buffer to the socket's message calls. add_message and Messages::next both step with next_header,
 * so writer and reader agree on where a message begins. SocketAncillary's length_ marks the used
 * bytes: adding grows it, a receive replaces it, and a send passes on just that part. The walk
 * yields views into the caller's buffer, so they must be consumed before the buffer is refilled.
 */
#include "vela/std/os/unix/net/ancillary.h"

#include <cstring>

#include "vela/core/fmt/builders.h"

namespace vela::std::os::unix::net::ancillary {
namespace {

using sys::net::connection::socket::CMSG_HEADER_SIZE;
using sys::net::connection::socket::CMSG_LEVEL_SOCKET;
using sys::net::connection::socket::CMSG_TYPE_CREDENTIALS;
using sys::net::connection::socket::CMSG_TYPE_RIGHTS;

// A control-message header as the kernel lays it out.
struct Header {
  u64 len;
  i32 level;
  i32 type;
};
static_assert(sizeof(Header) == CMSG_HEADER_SIZE);

constexpr usize align8(usize n) {
  return (n + 7) & ~usize{7};
}

// Copied out because buf may have any alignment. There is no bounds check here: callers first make
// sure that 16 bytes remain at offset.
Header header_at(const u8* buf, usize offset) {
  Header h;
  ::std::memcpy(&h, buf + offset, sizeof h);
  return h;
}

// The offset of the message after the one at `offset` within `used` bytes, following the
// rules of the C library's CMSG_NXTHDR: none when the current header is shorter than a
// header, or when the next header or its data would reach past the used bytes.
Option<usize> next_header(const u8* buf, usize used, usize offset) {
  Header h = header_at(buf, offset);
  if (h.len < CMSG_HEADER_SIZE) return None;
  // Bounding len by used first keeps align8 and the sum below from wrapping on a huge value.
  if (h.len > used) return None;
  // With used 56 and messages of 28 and 20 bytes, offset 0 leads to 32; 32 + 16 and 32 + 24 both
  // stay within 56, so 32 is returned.
  usize next = offset + align8(static_cast<usize>(h.len));
  if (next + CMSG_HEADER_SIZE > used) return None;
  Header n = header_at(buf, next);
  // A zeroed header passes this test, which is how add_message finds the slot it has just cleared.
  if (n.len > used || next + align8(static_cast<usize>(n.len)) > used) return None;
  return next;
}

}  // namespace

// Takes four bytes off the front per call; a remainder shorter than a descriptor ends the
// iteration. The result is a bare number that nothing here closes.
Option<RawFd> ScmRights::next() {
  if (data_.len() < sizeof(RawFd)) return None;
  RawFd fd;
  ::std::memcpy(&fd, data_.data(), sizeof fd);
  data_ = data_.slice_from(sizeof fd);
  return fd;
}

Option<SocketCred> ScmCredentials::next() {
  if (data_.len() < sizeof(SocketCred)) return None;
  i32 pid;
  u32 uid, gid;
  ::std::memcpy(&pid, data_.data(), 4);
  ::std::memcpy(&uid, data_.data() + 4, 4);
  ::std::memcpy(&gid, data_.data() + 8, 4);
  data_ = data_.slice_from(sizeof(SocketCred));
  SocketCred c;
  c.set_pid(pid);
  c.set_uid(uid);
  c.set_gid(gid);
  return c;
}

Option<core::result::Result<AncillaryData, AncillaryError>> Messages::next() {
  const u8* buf = used_.data();
  usize offset;
  if (current_.is_none()) {
    if (used_.len() < CMSG_HEADER_SIZE) return None;
    offset = 0;
  } else {
    Option<usize> n = next_header(buf, used_.len(), *current_);
    if (n.is_none() || *n == *current_) return None;
    offset = *n;
  }
  // Stored before the checks below, so the next call steps past an unknown message, and a rejected
  // header keeps ending the walk.
  current_ = offset;
  Header h = header_at(buf, offset);
  // A header shorter than itself, or one whose data would reach past the used bytes, cannot
  // come from the kernel; it ends the walk rather than being read beyond the buffer.
  if (h.len < CMSG_HEADER_SIZE || h.len > used_.len() - offset) return None;
  Slice<u8> data(buf + offset + CMSG_HEADER_SIZE, static_cast<usize>(h.len) - CMSG_HEADER_SIZE);
  using R = core::result::Result<AncillaryData, AncillaryError>;
  if (h.level == CMSG_LEVEL_SOCKET && h.type == CMSG_TYPE_RIGHTS)
    return Option<R>(Ok(AncillaryData::scm_rights(data)));
  if (h.level == CMSG_LEVEL_SOCKET && h.type == CMSG_TYPE_CREDENTIALS)
    return Option<R>(Ok(AncillaryData::scm_credentials(data)));
  return Option<R>(Err(AncillaryError::unknown(h.level, h.type)));
}

bool SocketAncillary::add_message(i32 type, const void* items, usize count, usize item_size) {
  truncated_ = false;
  usize data_len;
  // The cap on data_len keeps adding the header and rounding up from overflowing a 64-bit usize.
  if (__builtin_mul_overflow(count, item_size, &data_len) || data_len > 0xFFFFFFFFu) return false;
  usize space = align8(data_len + CMSG_HEADER_SIZE);
  usize new_length;
  // The padded size has to fit, and this is checked before the buffer is touched, so a refusal
  // leaves earlier messages intact.
  if (__builtin_add_overflow(length_, space, &new_length) || new_length > buffer_.len())
    return false;
  u8* buf = buffer_.data();
  ::std::memset(buf + length_, 0, space);
  // Must grow before the walk, since next_header sees only bytes below length_. The memset matters
  // to it too: a stale len could hide the new slot, while a zero lets the walk reach it and then
  // stops it there.
  length_ = new_length;
  // The new message is the last one of the buffer: walk to it as a reader would.
  usize last = 0;
  for (Option<usize> n = next_header(buf, length_, last); n.is_some() && *n != last;
       n = next_header(buf, length_, last))
    last = *n;
  Header h{data_len + CMSG_HEADER_SIZE, CMSG_LEVEL_SOCKET, type};
  ::std::memcpy(buf + last, &h, sizeof h);
  if (data_len != 0) ::std::memcpy(buf + last + CMSG_HEADER_SIZE, items, data_len);
  return true;
}

bool SocketAncillary::add_fds(Slice<RawFd> fds) {
  return add_message(CMSG_TYPE_RIGHTS, fds.data(), fds.len(), sizeof(RawFd));
}

bool SocketAncillary::add_creds(Slice<SocketCred> creds) {
  return add_message(CMSG_TYPE_CREDENTIALS, creds.data(), creds.len(), sizeof(SocketCred));
}

io::Result<RecvAncillaryFrom> recv_vectored_with_ancillary_from(const sys::net::Socket& socket,
                                                                MutSlice<io::IoSliceMut> bufs,
                                                                SocketAncillary& ancillary) {
  addr::SockaddrUn sender;
  ::std::memset(&sender, 0, sizeof sender);
  u32 len = sizeof sender;
  io::Result<sys::net::connection::socket::RecvMsg> r =
      socket.recv_msg(bufs, &sender, &len, ancillary.buffer());
  VELA_IO_TRY(r);
  // Recorded before the address is converted, so descriptors that arrived stay reachable through
  // ancillary even if from_parts fails. A failed receive returns earlier and leaves the old length
  // and flag.
  ancillary.set_received(r->control_len, r->control_truncated);
  io::Result<SocketAddr> from = SocketAddr::from_parts(sender, len);
  VELA_IO_TRY(from);
  return Ok(RecvAncillaryFrom{r->len, r->data_truncated, *from});
}

io::Result<RecvAncillary> recv_vectored_with_ancillary(const sys::net::Socket& socket,
                                                       MutSlice<io::IoSliceMut> bufs,
                                                       SocketAncillary& ancillary) {
  io::Result<sys::net::connection::socket::RecvMsg> r =
      socket.recv_msg(bufs, nullptr, nullptr, ancillary.buffer());
  VELA_IO_TRY(r);
  ancillary.set_received(r->control_len, r->control_truncated);
  return Ok(RecvAncillary{r->len, r->data_truncated});
}

io::Result<usize> send_vectored_with_ancillary_to(const sys::net::Socket& socket,
                                                  Slice<io::IoSlice> bufs,
                                                  SocketAncillary& ancillary,
                                                  Option<path::Path> path) {
  // Declared outside the if because send_msg gets a pointer into it. A bad path returns before
  // ancillary is changed.
  Option<addr::SockaddrUnLen> to;
  if (path.is_some()) {
    io::Result<addr::SockaddrUnLen> a = sockaddr_un(*path);
    VELA_IO_TRY(a);
    to = *a;
  }
  ancillary.clear_truncated();
  // Just the used part: one descriptor in a 64-byte buffer sends 24 bytes.
  Slice<u8> control(ancillary.buffer().data(), ancillary.len());
  return socket.send_msg(bufs, to.is_some() ? &to->addr : nullptr, to.is_some() ? to->len : 0,
                         control);
}

}  // namespace vela::std::os::unix::net::ancillary

namespace vela::core::fmt {

// The name is fixed because Unknown is the sole kind an AncillaryError can have.
Result Debug<::vela::std::os::unix::net::AncillaryError>::fmt(
    const ::vela::std::os::unix::net::AncillaryError& e, Formatter& f) {
  i32 level = e.cmsg_level(), type = e.cmsg_type();
  return f.debug_struct("Unknown").field("cmsg_level", level).field("cmsg_type", type).finish();
}

Result Debug<::vela::std::os::unix::net::SocketCred>::fmt(
    const ::vela::std::os::unix::net::SocketCred& c, Formatter& f) {
  i32 pid = c.get_pid();
  u32 uid = c.get_uid(), gid = c.get_gid();
  return f.debug_struct("SocketCred")
      .field("pid", pid)
      .field("uid", uid)
      .field("gid", gid)
      .finish();
}

}  // namespace vela::core::fmt
