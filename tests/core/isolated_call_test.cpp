// Work in a child process: its value or message comes back, and a crash, a hang or a runaway
// allocation ends in a message while the caller goes on.
#include "core/isolated_call.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// A child that sits blocked, using no CPU (as on a lock another thread held when it forked), is run
// again once in a new child; one that blocks every time still ends in the time-out message.
TEST(IsolatedCall, AChildBlockedWithoutWorkingRunsOnceMore) {
  IsolationLimits limits;
  limits.seconds = 1.0;
  const auto marker = std::filesystem::temp_directory_path() /
                      ("kelvaron_isolated_blocked_" + std::to_string(::getpid()));
  std::filesystem::remove(marker);
  auto once = RunIsolated(
      [&]() -> Result<std::string> {
        if (std::filesystem::exists(marker)) return std::string("second child");
        std::ofstream(marker) << "first";
        ::pause();
        return std::string("never");
      },
      limits);
  std::filesystem::remove(marker);
  ASSERT_TRUE(once) << once.Error();
  EXPECT_EQ(*once, "second child");

  auto always = RunIsolated([]() -> Result<std::string> { ::pause(); return std::string("never"); }, limits);
  ASSERT_FALSE(always);
  EXPECT_EQ(always.Error().rfind("took longer than 1 s", 0), 0u) << always.Error();
}

}  // namespace
}  // namespace kelvaron
