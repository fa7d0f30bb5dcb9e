// io::Error: the packed word, the errno table, and the exact Display and Debug forms.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "tests/io/test_util.h"
#include "vela/std/io/error.h"

namespace {

namespace io = vela::std::io;
using io::Error;
using io::ErrorKind;
using vela::test::io::debug;
using vela::test::io::display;
using vela::test::io::text;

// The C library's text for a code.
std::string c_text(int code) {
  // Copying into a std::string matters because strerror may reuse its buffer on the next call.
  // Expected strings are built from this text, so the tests do not depend on the wording of one C
  // library.
  return std::strerror(code);
}

// Linux error numbers, as the errno table names them.
enum : int {
  // The trailing underscore keeps these names clear of the errno macros, which would otherwise be
  // expanded here.
  EPERM_ = 1,
  ENOENT_ = 2,
  EINTR_ = 4,
  EBADF_ = 9,
  EAGAIN_ = 11,
  EACCES_ = 13,
  EXDEV_ = 18,
  E2BIG_ = 7,
  ENOSPC_ = 28,
  EPIPE_ = 32,
  ENAMETOOLONG_ = 36,
  ENOSYS_ = 38,
  EOPNOTSUPP_ = 95,
  EINPROGRESS_ = 115,
  ESTALE_ = 116,
  EDQUOT_ = 122,
};

// An Error made from a static message keeps the address of the message, as the packed-word test
// checks, so these constants live at namespace scope and outlast the errors that point to them.
constexpr io::SimpleMessage NOT_THERE = io::error::const_error(ErrorKind::NotFound, "not there");
constexpr io::SimpleMessage STOPPED = io::error::const_error(ErrorKind::Interrupted, "stopped");

// An error object with a source and an observable destructor.
struct Leaf final : vela::core::error::Error {
  vela::core::fmt::Result fmt_display(vela::core::fmt::Formatter& f) const override {
    return f.write_str("leaf");
  }
  vela::core::fmt::Result fmt_debug(vela::core::fmt::Formatter& f) const override {
    return f.write_str("Leaf");
  }
};
// Counts the destruction of the live object only, through a counter owned by the test. A null
// counter is allowed and turns counting off.
struct Wrapper final : vela::core::error::Error {
  explicit Wrapper(int* drops) : drops(drops) {}
  // The moved-from object gives up its counter. Without this, the temporary handed to new_ would
  // add its own count when it dies, and the totals below would be too high.
  Wrapper(Wrapper&& o) noexcept : drops(o.drops) { o.drops = nullptr; }
  ~Wrapper() override {
    if (drops) ++*drops;
  }
  vela::core::fmt::Result fmt_display(vela::core::fmt::Formatter& f) const override {
    return f.write_str("wrapper");
  }
  vela::core::fmt::Result fmt_debug(vela::core::fmt::Formatter& f) const override {
    return f.write_str("Wrapper");
  }
  // Points into this object, so the result is valid only while the wrapper stays alive and in
  // place.
  const vela::core::error::Error* source() const override { return &leaf; }
  int* drops;
  Leaf leaf;
};

TEST(IoError, OneWordThatIsNeverZeroWithItsTag) {
  static_assert(sizeof(Error) == 8);
  // The unit result is no larger than the error, so success has to be encoded as a word that no
  // error uses. This is why the non-zero checks below matter.
  static_assert(sizeof(io::Result<vela::Unit>) == 8);
  namespace rb = io::error::repr_bitpacked;
  Error os = Error::from_raw_os_error(-7);
  // The code sits in the upper 32 bits as its two's complement pattern, -7 being 0xFFFFFFF9, and
  // the tag sits in the low bits. The sign must not spill outside the upper half.
  EXPECT_EQ(os.repr().bits(), (vela::usize{0xFFFFFFF9} << 32) | rb::TAG_OS);
  Error simple = Error::from(ErrorKind::WriteZero);
  // WriteZero is the 24th enumerator, so its value is 23. Inserting a kind before it changes this
  // number.
  EXPECT_EQ(simple.repr().bits(), (vela::usize{23} << 32) | rb::TAG_SIMPLE);
  Error message = Error::from_static_message(NOT_THERE);
  // A static message is stored as its bare address, with no tag bits added.
  EXPECT_EQ(message.repr().bits(), reinterpret_cast<vela::usize>(&NOT_THERE));
  Error custom = Error::other("x");
  // The address of the boxed object differs from run to run, so only the tag is compared.
  EXPECT_EQ(custom.repr().tag(), rb::TAG_CUSTOM);
  // Code 0 and kind 0 still give non-zero words.
  EXPECT_NE(Error::from_raw_os_error(0).repr().bits(), 0u);
  EXPECT_NE(Error::from(ErrorKind::NotFound).repr().bits(), 0u);

  io::Result<vela::Unit> ok = vela::Ok();
  io::Result<vela::Unit> bad = vela::Err(Error::from_raw_os_error(2));
  EXPECT_TRUE(ok.is_ok());
  ASSERT_TRUE(bad.is_err());
  EXPECT_EQ(bad.error().raw_os_error(), vela::Some(2));
  // The error has to survive the move of the result, with its code still readable afterwards.
  io::Result<vela::Unit> moved = std::move(bad);
  EXPECT_TRUE(moved.is_err());
  EXPECT_EQ(debug(moved), "Err(Os { code: 2, kind: NotFound, message: \"" + c_text(2) + "\" })");
}

TEST(IoError, ErrnoTable) {
  struct Case {
    int code;
    // The last four rows are codes that the errno table does not list, including zero and a
    // negative one. They must fall back to Uncategorized and not to some neighbouring kind.
    ErrorKind kind;
  } cases[] = {
      {ENOENT_, ErrorKind::NotFound},
      {EPERM_, ErrorKind::PermissionDenied},
      {EACCES_, ErrorKind::PermissionDenied},
      {EAGAIN_, ErrorKind::WouldBlock},
      {EOPNOTSUPP_, ErrorKind::Unsupported},
      {ENOSYS_, ErrorKind::Unsupported},
      {ENAMETOOLONG_, ErrorKind::InvalidFilename},
      {EINTR_, ErrorKind::Interrupted},
      {ENOSPC_, ErrorKind::StorageFull},
      {EPIPE_, ErrorKind::BrokenPipe},
      {EXDEV_, ErrorKind::CrossesDevices},
      {E2BIG_, ErrorKind::ArgumentListTooLong},
      {EINPROGRESS_, ErrorKind::InProgress},
      {ESTALE_, ErrorKind::StaleNetworkFileHandle},
      {EDQUOT_, ErrorKind::QuotaExceeded},
      {EBADF_, ErrorKind::Uncategorized},
      {0, ErrorKind::Uncategorized},
      {-1, ErrorKind::Uncategorized},
      {4095, ErrorKind::Uncategorized},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Error::from_raw_os_error(c.code).kind(), c.kind) << c.code;
    // The code comes back unchanged even when its kind is Uncategorized, so mapping to a kind
    // loses nothing.
    EXPECT_EQ(Error::from_raw_os_error(c.code).raw_os_error(), vela::Some(c.code));
  }
}

TEST(IoError, DisplayAndDebugOfEachRepresentation) {
  struct Case {
    Error error;
    std::string display, debug;
  } cases[] = {
      {Error::from_raw_os_error(2), c_text(2) + " (os error 2)",
       "Os { code: 2, kind: NotFound, message: \"" + c_text(2) + "\" }"},
      {Error::from_raw_os_error(4095), c_text(4095) + " (os error 4095)",
       "Os { code: 4095, kind: Uncategorized, message: \"" + c_text(4095) + "\" }"},
      {Error::from_raw_os_error(0), c_text(0) + " (os error 0)",
       "Os { code: 0, kind: Uncategorized, message: \"" + c_text(0) + "\" }"},
      {Error::from(ErrorKind::WriteZero), "write zero", "Kind(WriteZero)"},
      {Error::from(ErrorKind::FilesystemLoop),
       "filesystem loop or indirection limit (e.g. symlink loop)", "Kind(FilesystemLoop)"},
      {Error::from_static_message(io::error::FAILED_TO_FILL_WHOLE_BUFFER),
       "failed to fill whole buffer",
       "Error { kind: UnexpectedEof, message: \"failed to fill whole buffer\" }"},
      {Error::new_(ErrorKind::Other, "oh \"no\""), "oh \"no\"",
       "Custom { kind: Other, error: \"oh \\\"no\\\"\" }"},
      {Error::new_(ErrorKind::InvalidData, Wrapper(nullptr)), "wrapper",
       "Custom { kind: InvalidData, error: Wrapper }"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(display(c.error), c.display);
    EXPECT_EQ(debug(c.error), c.debug);
  }
  // Checks that the C library puts the number into its text for an unknown code, so the 4095 row
  // above compares against a text specific to that code.
  EXPECT_TRUE(std::string(c_text(4095)).find("4095") != std::string::npos);
  // The alternate form puts each field on its own line and adds a comma after the last one too.
  EXPECT_EQ(text(vela::format("{:#?}", Error::from_raw_os_error(2))),
            "Os {\n    code: 2,\n    kind: NotFound,\n    message: \"" + c_text(2) + "\",\n}");
  EXPECT_EQ(display(ErrorKind::Unsupported), "unsupported");
  EXPECT_EQ(debug(ErrorKind::Unsupported), "Unsupported");
}

TEST(IoError, WidthAppliesToTextsButNotToOsErrors) {
  // "not there" has 9 characters, so right alignment in 40 columns adds 31 spaces.
  EXPECT_EQ(text(vela::format("[{:>40}]", Error::from_static_message(NOT_THERE))),
            "[" + std::string(31, ' ') + "not there]");
  // Precision cuts the text to "tru" before the width applies, which leaves 9 of the 12 columns
  // for the dash fill.
  EXPECT_EQ(text(vela::format("[{:-<12.3}]", Error::other("truncated"))), "[tru---------]");
  // With the usual English text, the output is 25 + 13 = 38 characters, so applying the width of
  // 40 would show up as two extra spaces.
  EXPECT_EQ(text(vela::format("[{:>40}]", Error::from_raw_os_error(2))),
            "[" + c_text(2) + " (os error 2)]");
  // A kind's description is plain text too.
  EXPECT_EQ(text(vela::format("[{:>20}]", ErrorKind::TimedOut)), "[timed out]");
  EXPECT_EQ(text(vela::format("[{:>20}]", Error::from(ErrorKind::TimedOut))), "[timed out]");
}

TEST(IoError, IsInterruptedFollowsTheKind) {
  // The first four checks cover the four representations in turn: system code, bare kind, boxed
  // object and static message.
  EXPECT_TRUE(Error::from_raw_os_error(EINTR_).is_interrupted());
  EXPECT_TRUE(Error::from(ErrorKind::Interrupted).is_interrupted());
  EXPECT_TRUE(Error::new_(ErrorKind::Interrupted, "again").is_interrupted());
  EXPECT_TRUE(Error::from_static_message(STOPPED).is_interrupted());
  EXPECT_FALSE(Error::from_raw_os_error(EAGAIN_).is_interrupted());
  EXPECT_FALSE(Error::from_static_message(NOT_THERE).is_interrupted());
  EXPECT_FALSE(Error::other("x").is_interrupted());
}

TEST(IoError, TheBoxedObjectCanBeReachedTakenAndDowncast) {
  Error e = Error::new_(ErrorKind::Other, "short");
  EXPECT_EQ(e.kind(), ErrorKind::Other);
  EXPECT_EQ(e.raw_os_error(), vela::None);
  ASSERT_NE(e.get_ref(), nullptr);
  EXPECT_EQ(display(*e.get_ref()), "short");
  // into_inner consumes the error and hands over the boxed object, so e is not used after this.
  auto inner = std::move(e).into_inner();
  ASSERT_TRUE(inner.is_some());
  EXPECT_EQ(display(*inner), "short");
  EXPECT_EQ(debug(*inner), "\"short\"");

  // Only the boxed representation carries an object; the other three report none.
  EXPECT_EQ(Error::from_raw_os_error(2).get_ref(), nullptr);
  EXPECT_TRUE(Error::from_static_message(NOT_THERE).into_inner().is_none());
  EXPECT_TRUE(Error::from(ErrorKind::Other).into_inner().is_none());

  int drops = 0;
  {
    Error w = Error::new_(ErrorKind::InvalidData, Wrapper(&drops));
    // source and cause are the boxed object's.
    ASSERT_NE(w.source(), nullptr);
    EXPECT_EQ(display(*w.source()), "leaf");
    EXPECT_EQ(display(*w.cause()), "leaf");
    // A downcast to the wrong type returns the whole error, with kind and object intact, so a
    // caller can try another type as is done next.
    auto wrong = std::move(w).downcast<Leaf>();
    ASSERT_TRUE(wrong.is_err());
    EXPECT_EQ(wrong.error().kind(), ErrorKind::InvalidData);
    EXPECT_EQ(display(wrong.error()), "wrapper");
    auto right = std::move(wrong).error().downcast<Wrapper>();
    ASSERT_TRUE(right.is_ok());
    // The wrapper has passed through two downcasts and still lives inside right, so nothing has
    // been counted yet.
    EXPECT_EQ(drops, 0);
  }
  // Leaving the scope destroys the wrapper exactly once, although the moved-from errors die there
  // as well.
  EXPECT_EQ(drops, 1);
  { Error w = Error::new_(ErrorKind::InvalidData, Wrapper(&drops)); }
  // An error that is dropped without being unpacked destroys its boxed object itself, raising the
  // count from 1 to 2.
  EXPECT_EQ(drops, 2);
  // With no boxed object to test, the downcast fails and gives the system error back with its
  // code.
  auto not_custom = Error::from_raw_os_error(5).downcast<Wrapper>();
  ASSERT_TRUE(not_custom.is_err());
  EXPECT_EQ(not_custom.error().raw_os_error(), vela::Some(5));
  EXPECT_EQ(Error::from_raw_os_error(5).source(), nullptr);
}

TEST(IoError, UnwrapOfAUnitResultShowsTheError) {
  // The panic text ends with the Debug form of the error, so it shows the kind's name and not its
  // description.
  std::string message = vela::test::io::panic_message([] {
    io::Result<vela::Unit> r = vela::Err(Error::from(ErrorKind::BrokenPipe));
    (void)r.unwrap();
  });
  EXPECT_EQ(message, "called `Result::unwrap()` on an `Err` value: Kind(BrokenPipe)");
  // An ok result does not panic, which the helper reports as an empty string.
  EXPECT_EQ(vela::test::io::panic_message([] {
              io::Result<vela::Unit> r = vela::Ok();
              (void)r.expect("fine");
            }),
            "");
}

}  // namespace
