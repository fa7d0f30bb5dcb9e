// libFuzzer target: BufReader's read_line and read_until against a plain splitter.
//
// The input's first bytes choose the buffer capacity, the delimiter and the pattern of short
// reads and interruptions of the source; the rest is the data. Splitting the data at the
// delimiter by hand gives the pieces every read must return, in order, with nothing lost or
// repeated; read_line additionally fails with InvalidData (leaving the string untouched) for a
// piece that is not UTF-8, and goes on with the next piece.
//
//   fuzz/fuzz.sh build && fuzz/fuzz.sh run bufread_lines_fuzz
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vela/core/str/validations.h"
#include "vela/std/io/buffered/bufreader.h"

namespace {

namespace io = vela::std::io;

// A source that hands out the data in chunks whose sizes come from `schedule`; a schedule byte
// of 0 makes that call fail with Interrupted instead (never twice in a row, so every schedule
// makes progress).
class ChunkedSource final : public io::Read {
 public:
  ChunkedSource(const uint8_t* data, size_t len, const uint8_t* schedule, size_t schedule_len)
      : data_(data), len_(len), schedule_(schedule), schedule_len_(schedule_len) {}

  io::Result<vela::usize> read(vela::MutSlice<vela::u8> buf) override {
    uint8_t s = schedule_len_ ? schedule_[calls_++ % schedule_len_] : 255;
    bool interrupt = s == 0 && !interrupted_;
    interrupted_ = interrupt;
    if (interrupt) return vela::Err(io::Error::from(io::ErrorKind::Interrupted));
    if (s == 0) s = 1;
    size_t n = std::min({buf.len(), static_cast<size_t>(s), len_ - pos_});
    if (n) std::memcpy(buf.data(), data_ + pos_, n);
    pos_ += n;
    return vela::Ok(n);
  }

 private:
  const uint8_t* data_;
  size_t len_;
  size_t pos_ = 0;
  const uint8_t* schedule_;
  size_t schedule_len_;
  size_t calls_ = 0;
  bool interrupted_ = false;
};

// The pieces of `data` up to and including each `delim`, and the rest without one.
std::vector<std::string> split(const std::string& data, char delim) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < data.size()) {
    size_t at = data.find(delim, start);
    size_t end = at == std::string::npos ? data.size() : at + 1;
    out.push_back(data.substr(start, end - start));
    start = end;
  }
  return out;
}

bool valid_utf8(const std::string& s) {
  return vela::core::str::validations::run_utf8_validation(
             vela::Slice<vela::u8>(reinterpret_cast<const vela::u8*>(s.data()), s.size()))
      .is_ok();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* in, size_t size) {
  if (size < 4) return 0;
  const bool lines = (in[0] & 1) != 0;
  const char delim = lines ? '\n' : static_cast<char>(in[1]);
  const size_t capacity = 1 + (in[2] % 64);
  const size_t schedule_len = in[3] % 8;
  if (size < 4 + schedule_len) return 0;
  const uint8_t* schedule = in + 4;
  const uint8_t* data = schedule + schedule_len;
  const size_t len = size - 4 - schedule_len;
  const std::string text(reinterpret_cast<const char*>(data), len);

  ChunkedSource source(data, len, schedule, schedule_len);
  io::BufReader<ChunkedSource&> reader(capacity, source);
  std::vector<std::string> want = split(text, delim);

  if (lines) {
    for (const std::string& piece : want) {
      vela::String line = vela::String::from("kept");
      // Interrupted fills are retried inside read_line.
      io::Result<vela::usize> r = reader.read_line(line);
      if (valid_utf8(piece)) {
        if (r.is_err() || *r != piece.size()) abort();
        if (std::string(line.data(), line.len()) != "kept" + piece) abort();
      } else {
        if (r.is_ok() || r.error().kind() != io::ErrorKind::InvalidData) abort();
        if (std::string(line.data(), line.len()) != "kept") abort();
      }
    }
    vela::String end;
    if (*reader.read_line(end) != 0 || !end.is_empty()) abort();
  } else {
    for (const std::string& piece : want) {
      vela::Vec<vela::u8> got;
      io::Result<vela::usize> r = reader.read_until(static_cast<vela::u8>(delim), got);
      if (r.is_err() || *r != piece.size()) abort();
      if (std::string(reinterpret_cast<const char*>(got.data()), got.len()) != piece) abort();
    }
    vela::Vec<vela::u8> end;
    if (*reader.read_until(static_cast<vela::u8>(delim), end) != 0) abort();
  }
  return 0;
}
