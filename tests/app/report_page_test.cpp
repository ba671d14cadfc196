// evaluate --out's report.html in headless Chromium: a section per judged demo with the demo's own
// contact-sheet tiles, every image decoded and every plot drawn, no script error, and a screenshot
// with something on it.
#include <gtest/gtest.h>

#include <filesystem>

#include "evaluation/frame_judge.hpp"
#include "report_page_check.hpp"

namespace kelvaron::testing {
namespace {

TEST(ReportPage, EveryDemosSectionImageAndPlotRendersInABrowser) {
  if (!std::filesystem::exists(kChromium)) GTEST_SKIP() << "no " << kChromium;
  ScratchDir dir("report_page");
  const Outcome o = RunProgram("evaluate --worlds room --sensors ideal,phone --out " +
                               (dir.Path() / "out").string());
  // 1 is a failed bound, which the page shows in red; 2 or a crash would be a fault.
  ASSERT_TRUE(o.exitCode == 0 || o.exitCode == 1) << o.output;
  const auto page = dir.Path() / "out" / "report.html";
  const std::string html = ReadText(page);
  EXPECT_EQ(html.find("http://"), std::string::npos) << "nothing from the network";
  EXPECT_EQ(html.find("https://"), std::string::npos) << "nothing from the network";
  const PageCheck check = OpenInChromium(page, dir.Path());
  ExpectRendered(check, static_cast<int>(evaluation::Judges().size()));
  for (const evaluation::JudgeEntry& judge : evaluation::Judges())
    EXPECT_NE(check.dom.find("<section class=\"demo\" id=\"" + judge.demo + "\""), std::string::npos)
        << judge.demo;
  EXPECT_NE(check.dom.find("room/phone"), std::string::npos);
  // Each section shows the demo's own contact-sheet tile on every world and profile.
  for (const char* column : {"room/ideal", "room/phone"}) {
    const std::string caption = std::string("<figcaption>contact sheet, ") + column + "</figcaption>";
    std::size_t tiles = 0;
    for (std::size_t at = check.dom.find(caption); at != std::string::npos; at = check.dom.find(caption, at + 1)) ++tiles;
    EXPECT_EQ(tiles, evaluation::Judges().size()) << column;
  }
}

}  // namespace
}  // namespace kelvaron::testing
