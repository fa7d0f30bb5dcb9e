// Test helper: vela::format's text as a std::string, for comparing with expected texts.
//
//   EXPECT_EQ(vela::test_util::F("{:?}", value), "...");
#pragma once

#include <string>

#include "vela/format.h"

namespace vela::test_util {

template <usize C>
struct FormatToStd {
  template <class... A>
  ::std::string operator()(FormatString<C, A...> fs, const A&... a) const {
    auto s = vela::format(fs, a...);
    return ::std::string(s.data(), s.len());
  }
};
inline constexpr ForEachSizeClass<FormatToStd> F{};

}  // namespace vela::test_util
