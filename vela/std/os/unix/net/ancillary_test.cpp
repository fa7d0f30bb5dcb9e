// Ancillary data: the control-message layout (a descriptor needs 24 bytes), several messages
// in one buffer, unknown messages, truncation on receive, and a descriptor that crosses a
// socket, works on the other side and arrives close-on-exec; credentials that the receiver
// asked for.
#include "vela/std/os/unix/net/ancillary.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/io/test_util.h"
#include "tests/net/net_util.h"
#include "vela/std/os/unix/net/net.h"

namespace {

namespace io = vela::std::io;
namespace unet = vela::std::os::unix::net;
using vela::MutSlice;
using vela::Slice;
using vela::u8;
using vela::test::io::debug;
using vela::test::net::is_cloexec;

// Drains the iterator that rights() returns, not d itself, so d can be read again; a message of
// the other kind gives an empty vector.
std::vector<int> fds_of(const unet::AncillaryData& d) {
  std::vector<int> out;
  auto it = d.rights();
  for (auto fd = it.next(); fd.is_some(); fd = it.next()) out.push_back(*fd);
  return out;
}

// The header and one descriptor make exactly 20 bytes, yet the message needs 24 once padded, so
// the 20-byte buffer refuses it and its length stays 0.
TEST(SocketAncillary, OneDescriptorTakesTwentyFourBytes) {
  alignas(8) u8 small[20];
  unet::SocketAncillary a20(MutSlice<u8>(small, 20));
  int fd = 7;
  EXPECT_FALSE(a20.add_fds(Slice<int>(&fd, 1)));
  EXPECT_EQ(a20.len(), 0u);

  u8 exact[24];  // deliberately without alignment: records are copied, not used in place
  unet::SocketAncillary a24(MutSlice<u8>(exact, 24));
  EXPECT_TRUE(a24.add_fds(Slice<int>(&fd, 1)));
  EXPECT_EQ(a24.len(), 24u);
  // The header: length 20 as 64 bits, level SOL_SOCKET, type SCM_RIGHTS; then the descriptor.
  const u8 want[24] = {20, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0};
  // exact was never initialised, so the four zero bytes at the end also show that add_message
  // clears the padding. The expected bytes assume little-endian integers.
  EXPECT_EQ(std::memcmp(exact, want, 24), 0);
  EXPECT_FALSE(a24.add_fds(Slice<int>(&fd, 1)));  // full: nothing changes
  EXPECT_EQ(a24.len(), 24u);
}

// Three messages start at offsets 0, 32 and 56 and must be read back from there; then a hand-made
// buffer checks the walk over messages that add_message cannot write.
TEST(SocketAncillary, MessagesComeBackInOrderAndUnknownOnesAreErrors) {
  alignas(8) u8 buf[128];
  unet::SocketAncillary a(MutSlice<u8>(buf, 128));
  int first[] = {3, 4, 5};
  int second[] = {9};
  unet::SocketCred cred;
  cred.set_pid(42);
  cred.set_uid(1000);
  cred.set_gid(100);
  ASSERT_TRUE(a.add_fds(Slice<int>(first, 3)));
  ASSERT_TRUE(a.add_fds(Slice<int>(second, 1)));
  ASSERT_TRUE(a.add_creds(Slice<unet::SocketCred>(&cred, 1)));
  EXPECT_EQ(a.len(), 32u + 24 + 32);  // 16 + 12 rounded to 32; 16 + 4 to 24; 16 + 12 to 32

  auto m = a.messages();
  auto one = m.next();
  ASSERT_TRUE(one.is_some() && one->is_ok());
  // The header's length of 28 excludes the padding, so the four bytes up to 32 are not read as a
  // fourth descriptor 0.
  EXPECT_EQ(fds_of(**one), (std::vector<int>{3, 4, 5}));
  auto two = m.next();
  ASSERT_TRUE(two.is_some() && two->is_ok());
  EXPECT_EQ(fds_of(**two), (std::vector<int>{9}));
  auto three = m.next();
  ASSERT_TRUE(three.is_some() && three->is_ok() && (*three)->is_scm_credentials());
  auto creds = (*three)->credentials();
  auto c = creds.next();
  ASSERT_TRUE(c.is_some());
  EXPECT_TRUE(*c == cred);
  EXPECT_EQ(debug(*c), "SocketCred { pid: 42, uid: 1000, gid: 100 }");
  EXPECT_TRUE(creds.next().is_none());
  EXPECT_TRUE(m.next().is_none());

  // A message of another level and type, as a receive could leave it.
  alignas(8) u8 raw[24] = {};
  const vela::u64 len = 20;
  const vela::i32 level = 41, type = 50;
  std::memcpy(raw, &len, 8);
  std::memcpy(raw + 8, &level, 4);
  std::memcpy(raw + 12, &type, 4);
  unet::SocketAncillary other(MutSlice<u8>(raw, 24));
  // Plays the part of a receive: without it the used length is 0 and messages() would see none of
  // raw.
  other.set_received(24, false);
  auto u = other.messages().next();
  ASSERT_TRUE(u.is_some() && u->is_err());
  EXPECT_EQ(u->error().cmsg_level(), 41);
  EXPECT_EQ(u->error().cmsg_type(), 50);
  EXPECT_EQ(debug(u->error()), "Unknown { cmsg_level: 41, cmsg_type: 50 }");
  // A header that claims more than the buffer holds ends the walk instead of being read.
  const vela::u64 huge = 4096;
  // Only the length field changes. 4096 exceeds the 24 used bytes, so next() returns none, not an
  // error item.
  std::memcpy(raw, &huge, 8);
  EXPECT_TRUE(other.messages().next().is_none());

  a.clear();
  EXPECT_EQ(a.len(), 0u);
  // clear() leaves the old bytes in buf; the walk ends because a used length of 0 is shorter than
  // a header.
  EXPECT_TRUE(a.messages().next().is_none());
}

// Sends the write end of a pipe over a stream pair, then writes through the received copy and
// reads the text at the original read end, which shows that both refer to one pipe.
TEST(SocketAncillary, APassedDescriptorWorksAndIsCloseOnExec) {
  auto pair = unet::UnixStream::pair();
  ASSERT_TRUE(pair.is_ok());
  int p[2];
  ASSERT_EQ(pipe(p), 0);  // without O_CLOEXEC, so the flag can only come from the receive
  ASSERT_FALSE(is_cloexec(p[1]));

  alignas(8) u8 space[64];
  unet::SocketAncillary out(MutSlice<u8>(space, 64));
  ASSERT_TRUE(out.add_fds(Slice<int>(&p[1], 1)));
  std::string msg = "fd";
  io::IoSlice bufs[] = {io::IoSlice(msg.data(), msg.size())};
  auto sent = pair->first.send_vectored_with_ancillary(Slice<io::IoSlice>(bufs, 1), out);
  ASSERT_TRUE(sent.is_ok());
  EXPECT_EQ(*sent, 2u);
  // The message in flight holds its own reference to the pipe, so the sender can close its
  // descriptor before the other side receives.
  close(p[1]);

  alignas(8) u8 in_space[64];
  unet::SocketAncillary in(MutSlice<u8>(in_space, 64));
  u8 data[8];
  io::IoSliceMut into[] = {io::IoSliceMut(MutSlice<u8>(data, 8))};
  auto got = pair->second.recv_vectored_with_ancillary(MutSlice<io::IoSliceMut>(into, 1), in);
  ASSERT_TRUE(got.is_ok());
  EXPECT_EQ(*got, 2u);
  EXPECT_FALSE(in.truncated());
  auto msg_in = in.messages().next();
  ASSERT_TRUE(msg_in.is_some() && msg_in->is_ok());
  std::vector<int> fds = fds_of(**msg_in);
  ASSERT_EQ(fds.size(), 1u);
  int received = fds[0];
  EXPECT_TRUE(is_cloexec(received));
  ASSERT_EQ(write(received, "through", 7), 7);
  // fds_of returns plain numbers without an owner, so the test has to close what it received.
  close(received);
  char buf[16];
  ASSERT_EQ(read(p[0], buf, sizeof buf), 7);
  EXPECT_EQ(std::string(buf, 7), "through");
  close(p[0]);
}

// Four descriptors need 16 + 16 = 32 bytes of control data, but the receiver offers 24, which
// leaves room for (24 - 16) / 4 = 2.
TEST(SocketAncillary, MoreDescriptorsThanTheBufferHoldsSetTruncated) {
  auto pair = unet::UnixDatagram::pair();
  ASSERT_TRUE(pair.is_ok());
  int fds[4];
  for (int& fd : fds) fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  alignas(8) u8 space[64];
  unet::SocketAncillary out(MutSlice<u8>(space, 64));
  ASSERT_TRUE(out.add_fds(Slice<int>(fds, 4)));
  u8 byte = 1;
  io::IoSlice bufs[] = {io::IoSlice(&byte, 1)};
  ASSERT_TRUE(pair->first.send_vectored_with_ancillary(Slice<io::IoSlice>(bufs, 1), out).is_ok());
  for (int fd : fds) close(fd);

  alignas(8) u8 small[24];  // a header and two descriptors
  unet::SocketAncillary in(MutSlice<u8>(small, 24));
  u8 data[4];
  io::IoSliceMut into[] = {io::IoSliceMut(MutSlice<u8>(data, 4))};
  auto got = pair->second.recv_vectored_with_ancillary_from(MutSlice<io::IoSliceMut>(into, 1), in);
  ASSERT_TRUE(got.is_ok());
  EXPECT_EQ(got->len, 1u);
  // Two separate flags: the single byte fitted the 4-byte data buffer, while the control data did
  // not fit, which in.truncated() reports.
  EXPECT_FALSE(got->truncated);
  // The ends of this pair were never bound, so the sender has no name.
  EXPECT_TRUE(got->addr.is_unnamed());
  EXPECT_TRUE(in.truncated());
  auto m = in.messages().next();
  ASSERT_TRUE(m.is_some() && m->is_ok());
  std::vector<int> arrived = fds_of(**m);
  EXPECT_EQ(arrived.size(), 2u);  // the kernel closed the two that did not fit
  for (int fd : arrived) close(fd);
}

TEST(SocketAncillary, CredentialsReachAReceiverThatAsked) {
  auto pair = unet::UnixDatagram::pair();
  ASSERT_TRUE(pair.is_ok());
  // The option belongs to the receiving end; without it the kernel delivers no SCM_CREDENTIALS
  // message and the checks on m would fail.
  ASSERT_TRUE(pair->second.set_passcred(true).is_ok());
  EXPECT_TRUE(*pair->second.passcred());
  unet::SocketCred me;
  // These are the process's real ids: Linux refuses credentials that do not match the sender's own
  // unless the sender is privileged.
  me.set_pid(getpid());
  me.set_uid(getuid());
  me.set_gid(getgid());
  alignas(8) u8 space[64];
  unet::SocketAncillary out(MutSlice<u8>(space, 64));
  ASSERT_TRUE(out.add_creds(Slice<unet::SocketCred>(&me, 1)));
  u8 byte = 2;
  io::IoSlice bufs[] = {io::IoSlice(&byte, 1)};
  ASSERT_TRUE(pair->first.send_vectored_with_ancillary(Slice<io::IoSlice>(bufs, 1), out).is_ok());

  alignas(8) u8 in_space[64];
  unet::SocketAncillary in(MutSlice<u8>(in_space, 64));
  u8 data[4];
  io::IoSliceMut into[] = {io::IoSliceMut(MutSlice<u8>(data, 4))};
  auto got = pair->second.recv_vectored_with_ancillary(MutSlice<io::IoSliceMut>(into, 1), in);
  ASSERT_TRUE(got.is_ok());
  auto m = in.messages().next();
  ASSERT_TRUE(m.is_some() && m->is_ok() && (*m)->is_scm_credentials());
  auto c = (*m)->credentials().next();
  ASSERT_TRUE(c.is_some());
  EXPECT_TRUE(*c == me) << debug(*c);
}

}  // namespace
