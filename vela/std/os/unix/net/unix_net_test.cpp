// Unix-domain sockets in a temporary directory and the abstract namespace: address forms,
// lengths and Debug texts, the 107/108-byte limit, streams with peer credentials, listeners,
// datagrams from unnamed senders, close-on-exec descriptors and a write to a closed peer.
#include "vela/std/os/unix/net/net.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/io/test_util.h"
#include "tests/net/net_util.h"

namespace {

namespace io = vela::std::io;
namespace unet = vela::std::os::unix::net;
using vela::MutSlice;
using vela::Slice;
using vela::u8;
using vela::test::io::bytes;
using vela::test::io::debug;
using vela::test::io::display;
using vela::test::io::TempDir;
using vela::test::io::text;
using vela::test::net::is_cloexec;

vela::std::path::Path path_of(const std::string& s) {
  // The size travels with the pointer, so a NUL inside the string reaches the path check instead
  // of cutting the path short.
  return vela::std::path::Path(vela::Str(s.data(), s.size()));
}
// A name in the abstract namespace that no other test process uses.
std::string abstract_name(const char* what) {
  return std::string("vela-test-") + what + "-" + std::to_string(getpid());
}

TEST(UnixAddr, FormsLengthsAndDebug) {
  auto tmp_s = unet::SocketAddr::from_pathname("/tmp/s");
  ASSERT_TRUE(tmp_s.is_ok());
  EXPECT_EQ(tmp_s->len(), 9u);  // 2 + 6 + 1
  ASSERT_TRUE(tmp_s->as_pathname().is_some());
  EXPECT_EQ(text(tmp_s->as_pathname()->as_encoded_bytes()), "/tmp/s");
  EXPECT_FALSE(tmp_s->is_unnamed());
  EXPECT_TRUE(tmp_s->as_abstract_name().is_none());
  EXPECT_EQ(debug(*tmp_s), "\"/tmp/s\" (pathname)");

  // The explicit length keeps what follows the NUL: the name is the four bytes a, NUL, b and 0xff.
  // It is not valid UTF-8, so Debug has to escape it.
  std::string raw_name("a\0b\xff", 4);
  auto abstract = unet::SocketAddr::from_abstract_name(bytes(raw_name));
  ASSERT_TRUE(abstract.is_ok());
  // Two bytes of family, the leading NUL that marks an abstract name, and four of name make 7. No
  // terminator is counted, because a NUL may be part of such a name.
  EXPECT_EQ(abstract->len(), 2u + 1 + 4);
  EXPECT_TRUE(abstract->as_pathname().is_none());
  EXPECT_EQ(text(*abstract->as_abstract_name()), raw_name);
  EXPECT_EQ(debug(*abstract), "\"a\\x00b\\xff\" (abstract)");

  // An empty path is not an error: it gives the unnamed address, whose length covers the family
  // alone.
  auto empty = unet::SocketAddr::from_pathname("");
  ASSERT_TRUE(empty.is_ok());
  EXPECT_TRUE(empty->is_unnamed());
  EXPECT_EQ(empty->len(), 2u);
  EXPECT_EQ(debug(*empty), "(unnamed)");
  EXPECT_EQ(debug(unet::SocketAddr::unnamed()), "(unnamed)");

  // The kernel's records: a length of 0 is the unnamed sender; another family is refused.
  vela::std::sys::net::connection::socket::SockaddrUn rec{};
  // The wrong family is set before both calls on purpose: at length 0 it is ignored, at length 16
  // it is refused.
  rec.sun_family = AF_INET;
  EXPECT_TRUE(unet::SocketAddr::from_parts(rec, 0)->is_unnamed());
  auto wrong = unet::SocketAddr::from_parts(rec, 16);
  ASSERT_TRUE(wrong.is_err());
  EXPECT_EQ(wrong.error().kind(), io::ErrorKind::InvalidInput);
  EXPECT_EQ(display(wrong.error()), "file descriptor did not correspond to a Unix socket");
  // A length past the path area is a fault: reading the path panics instead of reading on.
  rec.sun_family = AF_UNIX;
  // A first byte other than NUL makes this a pathname; a leading NUL would mark an abstract name.
  rec.sun_path[0] = 'x';
  // The record holds 2 + 108 = 110 bytes, yet from_parts accepts 200; the length is only caught
  // when the path is read.
  auto too_long = unet::SocketAddr::from_parts(rec, 200);
  ASSERT_TRUE(too_long.is_ok());
  EXPECT_NE(vela::test::io::panic_message([&] { (void)too_long->as_pathname(); }), "");
}

TEST(UnixAddr, PathsOf107BytesBindAnd108AreRefused) {
  TempDir dir;
  std::string base = dir.path() + "/";
  // Pads to an exact total: a base of 20 bytes gets 87 letters. The base must not exceed 107
  // bytes, or the unsigned subtraction wraps to a huge count.
  std::string p107 = base + std::string(107 - base.size(), 'p');
  std::string p108 = base + std::string(108 - base.size(), 'q');
  ASSERT_EQ(p107.size(), 107u);

  auto ok = unet::SocketAddr::from_pathname(path_of(p107));
  ASSERT_TRUE(ok.is_ok());
  EXPECT_EQ(ok->len(), 110u);  // the whole record, NUL included
  // Binding for real shows that the kernel takes the longest path too, and local_addr must then
  // return it whole, without losing the last byte.
  auto listener = unet::UnixListener::bind(path_of(p107));
  ASSERT_TRUE(listener.is_ok()) << display(listener.error());
  auto local = listener->local_addr();
  ASSERT_TRUE(local.is_ok());
  EXPECT_EQ(text(local->as_pathname()->as_encoded_bytes()), p107);

  // At 108 bytes the path would fill sun_path and leave no room for its NUL, so this is the first
  // length refused. The second, at 112, lies clearly past the edge.
  for (const std::string& too_long : {p108, p108 + "more"}) {
    auto r = unet::SocketAddr::from_pathname(path_of(too_long));
    ASSERT_TRUE(r.is_err());
    EXPECT_EQ(r.error().kind(), io::ErrorKind::InvalidInput);
    EXPECT_EQ(display(r.error()), "path must be shorter than SUN_LEN");
  }
  auto bind108 = unet::UnixDatagram::bind(path_of(p108));
  ASSERT_TRUE(bind108.is_err());
  EXPECT_EQ(display(bind108.error()), "path must be shorter than SUN_LEN");

  // The count of 8 covers six bytes of /tmp/a, the NUL and b. Without it the string would end at
  // the NUL and name a valid path.
  auto nul = unet::UnixStream::connect(path_of(std::string("/tmp/a\0b", 8)));
  ASSERT_TRUE(nul.is_err());
  EXPECT_EQ(nul.error().kind(), io::ErrorKind::InvalidInput);
  EXPECT_EQ(display(nul.error()), "paths must not contain interior null bytes");
}

TEST(UnixStream, ConnectAcceptCredentialsAndDebug) {
  TempDir dir;
  std::string sock = dir.file("s");
  auto listener = unet::UnixListener::bind(path_of(sock));
  ASSERT_TRUE(listener.is_ok());
  EXPECT_TRUE(is_cloexec(listener->as_raw_fd()));
  // Connecting before accept works on one thread because the connection waits in the listen queue.
  // The other way round, accept would block for good.
  auto client = unet::UnixStream::connect(path_of(sock));
  ASSERT_TRUE(client.is_ok());
  auto accepted = listener->accept();
  ASSERT_TRUE(accepted.is_ok());
  EXPECT_TRUE(accepted->addr.is_unnamed());  // the client never bound
  unet::UnixStream server = std::move(accepted->stream);
  EXPECT_TRUE(is_cloexec(client->as_raw_fd()));
  EXPECT_TRUE(is_cloexec(server.as_raw_fd()));

  ASSERT_TRUE(client->write_all(bytes("over unix")).is_ok());
  // Ends the client's sending side so that read_to_end sees the end of the data; with the client
  // still open it would otherwise wait forever.
  ASSERT_TRUE(client->shutdown(vela::std::net::Shutdown::Write).is_ok());
  vela::Vec<u8> got;
  ASSERT_TRUE(server.read_to_end(got).is_ok());
  EXPECT_EQ(text(got.as_slice()), "over unix");

  // Both ends belong to this process, so the peer's credentials must be its own.
  auto cred = server.peer_cred();
  ASSERT_TRUE(cred.is_ok());
  EXPECT_EQ(cred->uid, getuid());
  EXPECT_EQ(cred->gid, getgid());
  EXPECT_EQ(cred->pid, vela::Option<vela::i32>(getpid()));

  std::string quoted = "\"" + sock + "\" (pathname)";
  EXPECT_EQ(debug(*listener), "UnixListener { fd: " + std::to_string(listener->as_raw_fd()) +
                                  ", local: " + quoted + " }");
  EXPECT_EQ(debug(*client), "UnixStream { fd: " + std::to_string(client->as_raw_fd()) +
                                ", local: (unnamed), peer: " + quoted + " }");
  // The accepted socket shares the listener's path as its local address, so the two streams print
  // as mirror images.
  EXPECT_EQ(debug(server), "UnixStream { fd: " + std::to_string(server.as_raw_fd()) +
                               ", local: " + quoted + ", peer: (unnamed) }");

  // The socket file stays; a second bind to it is refused.
  auto again = unet::UnixListener::bind(path_of(sock));
  ASSERT_TRUE(again.is_err());
  EXPECT_EQ(again.error().kind(), io::ErrorKind::AddrInUse);
}

TEST(UnixStream, AbstractNamesPairsAndAClosedPeer) {
  std::string name = abstract_name("stream");
  auto at = unet::SocketAddr::from_abstract_name(bytes(name));
  ASSERT_TRUE(at.is_ok());
  // An abstract name has no file, so nothing is left to remove once its sockets are closed.
  auto listener = unet::UnixListener::bind_addr(*at);
  ASSERT_TRUE(listener.is_ok());
  auto local = listener->local_addr();
  ASSERT_TRUE(local.is_ok());
  EXPECT_TRUE(local->as_pathname().is_none());
  // The name must come back at its exact length, without padding from the rest of the record.
  EXPECT_EQ(text(*local->as_abstract_name()), name);
  EXPECT_EQ(debug(*local), "\"" + name + "\" (abstract)");
  auto client = unet::UnixStream::connect_addr(*at);
  ASSERT_TRUE(client.is_ok());
  // The iterator keeps a pointer to the listener, which must outlive it; here it is a temporary
  // used for one accept.
  auto accepted = listener->incoming().next();
  // The Option comes from the iterator and the Result from accept, so both layers are checked.
  ASSERT_TRUE(accepted.is_some() && accepted->is_ok());

  auto pair = unet::UnixStream::pair();
  ASSERT_TRUE(pair.is_ok());
  EXPECT_TRUE(is_cloexec(pair->first.as_raw_fd()) && is_cloexec(pair->second.as_raw_fd()));
  EXPECT_TRUE(pair->first.peer_addr()->is_unnamed());
  // The clone is a second descriptor for the first end, so its byte arrives at the second. It does
  // not hold the second end open when that is closed below.
  auto clone = pair->first.try_clone();
  ASSERT_TRUE(clone.is_ok());
  ASSERT_TRUE(clone->write_all(bytes("p")).is_ok());
  u8 b = 0;
  ASSERT_TRUE(pair->second.read_exact(MutSlice<u8>(&b, 1)).is_ok());
  EXPECT_EQ(b, 'p');
  // This test process keeps the default SIGPIPE disposition, which would end it.
  { unet::UnixStream gone = std::move(pair->second); }
  // The second end is gone by now, so the write must come back as an error rather than a signal.
  auto w = pair->first.write(bytes("x"));
  ASSERT_TRUE(w.is_err());
  EXPECT_EQ(w.error().kind(), io::ErrorKind::BrokenPipe);
  // The vectored path is checked by itself: writev(2) takes no flags, so going through it would
  // raise SIGPIPE and end the process.
  io::IoSlice v[] = {io::IoSlice(bytes("y"))};
  auto wv = pair->first.write_vectored(Slice<io::IoSlice>(v, 1));
  ASSERT_TRUE(wv.is_err());
  EXPECT_EQ(wv.error().kind(), io::ErrorKind::BrokenPipe);
}

TEST(UnixDatagram, SendersAreNamedOrUnnamed) {
  TempDir dir;
  std::string path = dir.file("d");
  auto bound = unet::UnixDatagram::bind(path_of(path));
  auto lone = unet::UnixDatagram::unbound();
  ASSERT_TRUE(bound.is_ok() && lone.is_ok());
  EXPECT_TRUE(is_cloexec(bound->as_raw_fd()) && is_cloexec(lone->as_raw_fd()));
  // With no peer set, the destination has to be given with each send.
  auto sent = lone->send_to(bytes("from nowhere"), path_of(path));
  ASSERT_TRUE(sent.is_ok());
  EXPECT_EQ(*sent, 12u);
  u8 buf[64];
  // The peek must leave the datagram queued. If it took it, the recv_from that follows would
  // block, as nothing else has been sent.
  auto peeked = bound->peek_from(MutSlice<u8>(buf, 64));
  ASSERT_TRUE(peeked.is_ok());
  auto got = bound->recv_from(MutSlice<u8>(buf, 64));
  ASSERT_TRUE(got.is_ok());
  // The buffer has no terminator, so the received length bounds the text.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), got->len), "from nowhere");
  EXPECT_TRUE(got->addr.is_unnamed());
  EXPECT_EQ(debug(got->addr), "(unnamed)");

  // A named sender, answered through its address; then a connected pair.
  std::string reply_path = dir.file("r");
  // Binding gives this sender a path of its own, which is what makes it possible to answer it.
  auto named = unet::UnixDatagram::bind(path_of(reply_path));
  ASSERT_TRUE(named.is_ok());
  ASSERT_TRUE(named->send_to(bytes("hi"), path_of(path)).is_ok());
  got = bound->recv_from(MutSlice<u8>(buf, 64));
  ASSERT_TRUE(got.is_ok());
  EXPECT_EQ(text(got->addr.as_pathname()->as_encoded_bytes()), reply_path);
  // Replies to the address just as it was received, without rebuilding it from the path.
  ASSERT_TRUE(bound->send_to_addr(bytes("back"), got->addr).is_ok());
  auto n = named->recv(MutSlice<u8>(buf, 64));
  ASSERT_TRUE(n.is_ok());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), *n), "back");

  // Connecting a datagram socket fixes its peer but gives it no name, so the Debug text below
  // still shows an unnamed local end.
  ASSERT_TRUE(lone->connect(path_of(path)).is_ok());
  ASSERT_TRUE(lone->send(bytes("connected")).is_ok());
  n = bound->recv(MutSlice<u8>(buf, 64));
  ASSERT_TRUE(n.is_ok());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), *n), "connected");
  EXPECT_EQ(debug(*lone), "UnixDatagram { fd: " + std::to_string(lone->as_raw_fd()) +
                              ", local: (unnamed), peer: \"" + path + "\" (pathname) }");

  auto pair = unet::UnixDatagram::pair();
  ASSERT_TRUE(pair.is_ok());
  ASSERT_TRUE(pair->first.send(bytes("one")).is_ok());
  // Two of the three bytes fit and the e is discarded, not kept for the next receive. That is why
  // the queue is empty further down.
  n = pair->second.recv(MutSlice<u8>(buf, 2));  // a short buffer keeps the start
  ASSERT_TRUE(n.is_ok());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), *n), "on");
  ASSERT_TRUE(pair->second.set_read_timeout(vela::core::time::Duration::from_secs(1)).is_ok());
  EXPECT_TRUE(pair->second.read_timeout()->is_some());
  // Makes the empty receive return at once instead of after the one-second timeout. On Linux both
  // cases report EAGAIN, so the error kind alone would not tell them apart.
  ASSERT_TRUE(pair->second.set_nonblocking(true).is_ok());
  auto empty = pair->second.recv(MutSlice<u8>(buf, 64));
  ASSERT_TRUE(empty.is_err());
  EXPECT_EQ(empty.error().kind(), io::ErrorKind::WouldBlock);
}

}  // namespace
