// Work in a child process: its value or message comes back, and a crash, a hang or a runaway
// allocation ends in a message while the caller goes on.
#include "core/isolated_call.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace kelvaron {
namespace {

TEST(IsolatedCall, GivesBackTheValueOrAMessageWhateverTheWorkDoes) {
  IsolationLimits limits;
  limits.memoryBytes = std::size_t(256) << 20;
  limits.seconds = 2.0;
  const std::string big(3 << 20, 'x');  // more than a pipe holds at once
  const struct {
    const char* what;
    std::function<Result<std::string>()> work;
    bool ok;
    std::string says;  // the value, or the start of the message
  } cases[] = {
      {"a value", [] { return Result<std::string>(std::string("hello")); }, true, "hello"},
      {"a large value", [&] { return Result<std::string>(big); }, true, big},
      {"its own failure", [] { return Result<std::string>(Fail("bad input")); }, false, "bad input"},
      {"an abort", []() -> Result<std::string> { std::abort(); }, false, "crashed (signal 6"},
      {"a hang",
       []() -> Result<std::string> {
         volatile bool forever = true;
         while (forever) {}
         return std::string("never");
       },
       false, "took longer than 2 s"},
      {"a runaway allocation",
       []() -> Result<std::string> {
         std::vector<std::unique_ptr<char[]>> held;
         for (int i = 0; i < 64; ++i) {
           held.emplace_back(new char[64 << 20]);
           held.back()[0] = 1;
         }
         return std::string("allocated 4 GiB");
       },
       false, "needs more than 256 MiB of memory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto result = RunIsolated(c.work, limits);
    ASSERT_EQ(result.Ok(), c.ok) << (result ? std::string("a value") : result.Error());
    if (c.ok) EXPECT_EQ(*result, c.says);
    else EXPECT_EQ(result.Error().rfind(c.says, 0), 0u) << result.Error();
  }
}

}  // namespace
}  // namespace kelvaron
