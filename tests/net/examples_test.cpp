// The socket examples against clients nobody here wrote, and under load. curl fetches files of
// 0 bytes, 1 byte and 100 MB from the HTTP server byte for byte, asks with HEAD, gets a 404,
// and fetches two URLs over one connection; Python's socket module talks to the echo server
// over TCP and over a Unix socket; 64 concurrent clients make 10,000 requests with every byte
// checked, and the server holds no more descriptors afterwards than before. All traffic is
// on 127.0.0.1.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness/harness.h"
#include "tests/io/fd_file.h"
#include "tests/io/test_util.h"
#include "tests/net/server_process.h"

namespace {

using vela::test::io::pattern;
using vela::test::io::slurp;
using vela::test::io::spit;
using vela::test::io::TempDir;
using vela::test::net::ServerProcess;

std::string example(const std::string& name) {
  return std::string(VELA_TEST_PROGRAM_DIR) + "/../examples/vela_" + name;
}

// Runs a tool found on PATH (curl, python3) with the harness.
vela::test::Outcome tool(const std::string& name, std::vector<std::string> args) {
  vela::test::Launch l;
  l.program = "/usr/bin/env";
  l.args = {name};
  l.args.insert(l.args.end(), args.begin(), args.end());
  l.timeout_seconds = 120;
  return vela::test::run(l);
}
bool have_tool(const std::string& name) {
  return tool("sh", {"-c", "command -v " + name + " >/dev/null"}).exited_with(0);
}

// The port of "listening on 127.0.0.1:PORT".
int port_of(const std::string& line) {
  size_t colon = line.rfind(':');
  return colon == std::string::npos ? -1 : std::stoi(line.substr(colon + 1));
}

class HttpExample : public ::testing::Test {
 protected:
  static constexpr size_t BIG = 100 * 1024 * 1024;

  static void SetUpTestSuite() {
    if (access(example("http_server").c_str(), X_OK) != 0) return;
    dir_ = new TempDir;
    spit(dir_->file("empty"), "");
    spit(dir_->file("one"), "x");
    spit(dir_->file("small"), pattern(1000));
    server_ = new ServerProcess(example("http_server"), {dir_->path(), "127.0.0.1:0"}, 1);
  }
  static void TearDownTestSuite() {
    delete server_;
    delete dir_;
    server_ = nullptr;
    dir_ = nullptr;
  }
  void SetUp() override {
    if (server_ == nullptr) GTEST_SKIP() << "examples are not built";
    ASSERT_TRUE(server_->started(1));
    port_ = port_of(server_->lines()[0]);
    ASSERT_GT(port_, 0) << server_->lines()[0];
  }
  // The 100 MB file, written by the first test that asks for it.
  static void make_big() {
    static bool made = false;
    if (!made) spit(dir_->file("big"), pattern(BIG));
    made = true;
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  vela::test::Outcome curl(std::vector<std::string> args) const {
    args.insert(args.begin(), {"--noproxy", "*", "-sS"});
    return tool("curl", args);
  }

  static TempDir* dir_;
  static ServerProcess* server_;
  int port_ = -1;
};
TempDir* HttpExample::dir_ = nullptr;
ServerProcess* HttpExample::server_ = nullptr;

TEST_F(HttpExample, CurlFetchesFilesByteForByte) {
  if (!have_tool("curl")) GTEST_SKIP() << "curl is not installed";
  make_big();
  struct Case {
    const char* name;
    size_t size;
  };
  for (const Case& c : {Case{"empty", 0}, Case{"one", 1}, Case{"big", BIG}}) {
    std::string out = dir_->file(std::string("fetched-") + c.name);
    auto o =
        curl({"-o", out, "-w", "%{http_code} %{size_download}", url(std::string("/") + c.name)});
    ASSERT_TRUE(o.exited_with(0)) << vela::test::describe(o);
    EXPECT_EQ(o.out, "200 " + std::to_string(c.size)) << c.name;
    EXPECT_TRUE(slurp(out) == slurp(dir_->file(c.name))) << c.name << " differs";
    unlink(out.c_str());
  }
}

TEST_F(HttpExample, HeadNotFoundAndKeepAlive) {
  if (!have_tool("curl")) GTEST_SKIP() << "curl is not installed";
  make_big();
  auto head = curl({"-I", url("/big")});
  ASSERT_TRUE(head.exited_with(0)) << vela::test::describe(head);
  EXPECT_EQ(head.out, "HTTP/1.1 200 OK\r\nContent-Length: 104857600\r\n\r\n");

  auto missing = curl({"-o", "/dev/null", "-w", "%{http_code}", url("/no-such-file")});
  ASSERT_TRUE(missing.exited_with(0)) << vela::test::describe(missing);
  EXPECT_EQ(missing.out, "404");
  // Nothing outside the root is reachable, however the target is spelled.
  for (const char* escape : {"/../../../etc/passwd", "/%2e%2e/%2e%2e/etc/passwd", "/small/.."}) {
    auto o = curl({"--path-as-is", "-o", "/dev/null", "-w", "%{http_code}", url(escape)});
    EXPECT_EQ(o.out, "404") << escape;
  }

  // Two URLs on one command line: the second transfer reuses the first one's connection.
  auto both = curl({"-o", "/dev/null", "-o", "/dev/null", "-w", "%{num_connects}\\n", url("/one"),
                    url("/small")});
  ASSERT_TRUE(both.exited_with(0)) << vela::test::describe(both);
  EXPECT_EQ(both.out, "1\n0\n");
}

// One client of the load test: a blocking loopback socket speaking HTTP/1.1 by hand.
class Client {
 public:
  explicit Client(int port) : port_(port) {}
  ~Client() { disconnect(); }

  bool connect_now() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port_));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    buffered_.clear();
    return connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  void disconnect() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

  // Sends one GET and reads the whole answer; true when its status, length and every body
  // byte are what `expect_status` and `expect_body` say.
  bool get(const std::string& path, const std::string& expect_status,
           const std::string& expect_body) {
    std::string req = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    if (send(fd_, req.data(), req.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(req.size()))
      return false;
    size_t end;
    while ((end = buffered_.find("\r\n\r\n")) == std::string::npos)
      if (!fill()) return false;
    std::string head = buffered_.substr(0, end);
    buffered_.erase(0, end + 4);
    if (head.rfind("HTTP/1.1 " + expect_status + "\r\n", 0) != 0) return false;
    size_t at = head.find("Content-Length: ");
    if (at == std::string::npos) return false;
    size_t len = std::stoul(head.substr(at + 16));
    while (buffered_.size() < len)
      if (!fill()) return false;
    bool same = buffered_.compare(0, len, expect_body) == 0 && len == expect_body.size();
    buffered_.erase(0, len);
    return same;
  }

 private:
  bool fill() {
    char buf[16384];
    ssize_t n = recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) return false;
    buffered_.append(buf, static_cast<size_t>(n));
    return true;
  }
  int port_;
  int fd_ = -1;
  std::string buffered_;
};

TEST_F(HttpExample, SixtyFourClientsTenThousandRequestsNothingLostNothingLeaked) {
  // Files of several sizes with distinct contents, so a mixed-up answer shows.
  const size_t sizes[] = {0, 1, 100, 4096, 20000};
  std::vector<std::string> bodies;
  for (size_t i = 0; i < std::size(sizes); ++i) {
    std::string body = pattern(sizes[i] + i);
    for (char& c : body) c = static_cast<char>(c + i);
    bodies.push_back(body);
    spit(dir_->file("load" + std::to_string(i)), body);
  }
  const int before = server_->open_descriptors();
  ASSERT_GT(before, 0);

  constexpr int CLIENTS = 64, TOTAL = 10000;
  std::atomic<int> done{0}, failed{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < CLIENTS; ++c) {
    clients.emplace_back([&, c] {
      Client client(port_);
      int mine = TOTAL / CLIENTS + (c < TOTAL % CLIENTS ? 1 : 0);
      for (int i = 0; i < mine;) {
        // Runs of 1 to 8 requests on one connection, then a new connection.
        if (!client.connect_now()) {
          failed += 1;
          ++i;
          continue;
        }
        int run = 1 + (c + i) % 8;
        for (int k = 0; k < run && i < mine; ++k, ++i) {
          size_t which = static_cast<size_t>(c * 7 + i) % (bodies.size() + 1);
          bool ok = which == bodies.size()
                        ? client.get("/missing" + std::to_string(i), "404 Not Found", "not found\n")
                        : client.get("/load" + std::to_string(which), "200 OK", bodies[which]);
          (ok ? done : failed) += 1;
        }
        client.disconnect();
      }
    });
  }
  for (std::thread& t : clients) t.join();
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(done.load(), TOTAL);

  // Every connection's thread closes its socket once it sees the client's end; wait (at most
  // thirty seconds) for the last of them.
  int after = -1;
  for (int i = 0; i < 3000 && after != before; ++i) {
    after = server_->open_descriptors();
    if (after != before) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(after, before);
}

TEST(EchoExample, PythonTalksOverTcpAndAUnixSocket) {
  if (access(example("echo_server").c_str(), X_OK) != 0) GTEST_SKIP() << "examples are not built";
  if (!have_tool("python3")) GTEST_SKIP() << "python3 is not installed";
  TempDir dir;
  std::string sock = dir.file("echo.sock");
  ServerProcess server(example("echo_server"), {"--tcp", "127.0.0.1:0", "--unix", sock}, 2);
  ASSERT_TRUE(server.started(2));
  ASSERT_EQ(server.lines()[0].rfind("tcp 127.0.0.1:", 0), 0u) << server.lines()[0];
  EXPECT_EQ(server.lines()[1], "unix " + sock);
  // Lines sent in odd pieces, a long one, bytes that are not UTF-8 and a last line without a
  // newline all come back exactly; the client then shuts its side and reads to the end.
  const char* script = R"(
import socket, sys
def talk(family, address):
    s = socket.socket(family, socket.SOCK_STREAM)
    s.connect(address)
    lines = [b"hello\n", b"two words\n", b"\xff\xfe not text\n", b"x" * 100000 + b"\n", b"last"]
    sent = b"".join(lines)
    for i in range(0, len(sent), 777):
        s.sendall(sent[i:i + 777])
    s.shutdown(socket.SHUT_WR)
    got = b""
    while True:
        chunk = s.recv(65536)
        if not chunk:
            break
        got += chunk
    s.close()
    return "ok" if got == sent else "mismatch %d of %d bytes" % (len(got), len(sent))
host, port = sys.argv[1].rsplit(":", 1)
print("tcp", talk(socket.AF_INET, (host, int(port))))
print("unix", talk(socket.AF_UNIX, sys.argv[2]))
)";
  std::string tcp = server.lines()[0].substr(4);
  auto o = tool("python3", {"-c", script, tcp, sock});
  ASSERT_TRUE(o.exited_with(0)) << vela::test::describe(o);
  EXPECT_EQ(o.out, "tcp ok\nunix ok\n");
}

}  // namespace
