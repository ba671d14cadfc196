// Bounds per sensor profile: the profile's own limit, the fallback's for a profile without one,
// and a score that is not a number failing any bound.
#include <gtest/gtest.h>

#include <cmath>

#include "evaluation/error_samples.hpp"
#include "evaluation/score.hpp"

namespace kelvaron::evaluation {
namespace {

// A profile without a limit of its own borrows the phone's here: "lidar" is held to 80 and
// "custom" to 20.
TEST(Score, IsJudgedAgainstItsProfilesLimitOrTheFallbacks) {
  const Bound atLeast = AtLeast({{"ideal", 95}, {"phone", 80}});
  const Bound atMost = AtMost({{"ideal", 2}, {"phone", 20}});
  struct Case {
    const Bound& bound;
    const char* profile;
    double value;
    double limit;
    bool pass;
  };
  // Limits are inclusive both ways, so 95.0 and 2.0 pass exactly on theirs. The NaN row still
  // expects its limit of 20 to be reported, with only the pass refused.
  for (const Case& c : {Case{atLeast, "ideal", 95.0, 95, true}, Case{atLeast, "ideal", 94.9, 95, false},
                        Case{atLeast, "phone", 85.0, 80, true}, Case{atLeast, "lidar", 79.0, 80, false},
                        Case{atMost, "ideal", 2.0, 2, true}, Case{atMost, "ideal", 2.1, 2, false},
                        Case{atMost, "custom", 19.0, 20, true},
                        Case{atMost, "phone", std::nan(""), 20, false}}) {
    SCOPED_TRACE(std::string(c.profile) + " " + std::to_string(c.value));
    const Score s = Judged("score", "mm", c.value, c.bound, c.profile);
    ASSERT_TRUE(s.limit);
    EXPECT_EQ(*s.limit, c.limit);
    EXPECT_EQ(s.pass, c.pass);
  }
  Bound idealOnly = AtLeast({{"ideal", 95}});
  // An empty fallback switches the borrowing off, so "phone" gets no limit at all, while "ideal"
  // still fails with 10 against 95.
  idealOnly.fallback = "";
  EXPECT_FALSE(Judged("share", "%", 10, idealOnly, "phone").limit) << "only the profiles named";
  EXPECT_FALSE(Judged("share", "%", 10, idealOnly, "ideal").pass);
  const Score shown = Judged("count", "count", 7, Bound{}, "phone");
  EXPECT_FALSE(shown.limit);
  EXPECT_TRUE(shown.pass) << "a score without a bound is shown, not judged";
}

TEST(ErrorSamples, QuantilesHistogramAndCurveIgnoreWhatIsNotANumber) {
  ErrorSamples e;
  // The first argument is the distance, the second the error: errors 0 to 49 lie at distance 1,
  // errors 50 to 99 at distance 3.
  for (int i = 0; i < 100; ++i) e.Add(i < 50 ? 1.0 : 3.0, double(i));
  // One sample has a bad distance, the other a bad error; either is enough to drop the whole
  // sample, so the size stays 100.
  e.Add(std::nan(""), 5.0);
  e.Add(2.0, std::numeric_limits<double>::infinity());
  EXPECT_EQ(e.Size(), 100u);
  EXPECT_EQ(e.Quantile(0.0), 0.0);
  EXPECT_EQ(e.Quantile(1.0), 99.0);
  EXPECT_NEAR(e.Quantile(0.5), 50.0, 1.0);
  // The bound counts itself: errors 0 to 9 are ten of the 100.
  EXPECT_DOUBLE_EQ(e.ShareAtMost(9.0), 0.10);
  const auto curve = e.ByDistance(1.0);
  // Nothing lies at distance 2, and the curve has no entry for that gap.
  ASSERT_EQ(curve.size(), 2u);
  EXPECT_EQ(curve[0].count, 50);
  EXPECT_LT(curve[0].median, curve[1].median);
  // The 95th percentile is near 95, and 95 / 20 = 4.75 rounds up to 5; the last bin then starts at
  // 95 and holds errors 95 to 99.
  const ErrorHistogram h = e.Histogram(20);
  long long total = 0;
  for (long long c : h.counts) total += c;
  EXPECT_EQ(total, 100);
  EXPECT_EQ(h.binWidth, 5.0) << "the 95th percentile over 20 bins, rounded up to 1, 2 or 5";
  EXPECT_EQ(h.counts.back(), 5) << "the last bin holds what lies beyond";
  EXPECT_EQ(ErrorSamples().Quantile(0.5), 0.0);
}

}  // namespace
}  // namespace kelvaron::evaluation
