#pragma once
// Opens a report.html in headless Chromium, as a person's browser would: the counts the page's own
// check puts on <body> once it has loaded (sections, images, broken images, plots, empty plots),
// the console's script errors, and a screenshot of the top of the page.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "core/image.hpp"
#include "program.hpp"

namespace kelvaron::testing {

inline const char* kChromium = "/usr/bin/chromium";

struct PageCheck {
  std::string dom;            // the page as it stands after loading
  std::string scriptErrors;   // console lines of uncaught errors
  int sections = -1, images = -1, broken = -1, plots = -1, emptyPlots = -1;
  Image8 screenshot;          // 1280 x 1600, the top of the page
};

inline int BodyCount(const std::string& dom, const std::string& name) {
  std::smatch m;
  if (!std::regex_search(dom, m, std::regex("<body[^>]* data-" + name + "=\"([0-9]+)\""))) return -1;
  return std::stoi(m[1]);
}

// Fails the test (and returns what it has) when Chromium does not run.
inline PageCheck OpenInChromium(const std::filesystem::path& page, const std::filesystem::path& scratch) {
  PageCheck check;
  const std::string common = std::string(kChromium) + " --headless --no-sandbox --disable-gpu " +
                             "--user-data-dir=" + (scratch / "chromium").string() + " ";
  const std::string url = "file://" + std::filesystem::absolute(page).string();
  const std::filesystem::path log = scratch / "chromium.log";
  const Outcome dom = RunShell(common + "--enable-logging=stderr --v=0 --dump-dom " + url + " 2>" +
                               log.string());
  EXPECT_EQ(dom.exitCode, 0) << dom.output;
  check.dom = dom.output;
  for (const std::string& line : Lines(ReadText(log)))
    if (line.find("CONSOLE") != std::string::npos && line.find("Uncaught") != std::string::npos)
      check.scriptErrors += line + "\n";
  check.sections = BodyCount(check.dom, "sections");
  check.images = BodyCount(check.dom, "images");
  check.broken = BodyCount(check.dom, "broken");
  check.plots = BodyCount(check.dom, "plots");
  check.emptyPlots = BodyCount(check.dom, "empty-plots");
  const std::filesystem::path shot = scratch / "screenshot.png";
  const Outcome taken = RunShell(common + "--hide-scrollbars --window-size=1280,1600 --screenshot=" +
                                 shot.string() + " " + url + " 2>&1");
  EXPECT_EQ(taken.exitCode, 0) << taken.output;
  auto image = ReadPng8(shot.string(), 3);
  EXPECT_TRUE(image) << image.Error();
  if (image) check.screenshot = std::move(image).Value();
  return check;
}

// Every section, image and plot rendered, without a script error, and a screenshot of the page's
// size that is not blank: many colours, and most rows with something drawn on them.
inline void ExpectRendered(const PageCheck& check, int sections) {
  EXPECT_EQ(check.sections, sections);
  EXPECT_GE(check.images, sections) << "an image at least per section";
  EXPECT_EQ(check.broken, 0);
  EXPECT_GE(check.plots, sections) << "a plot at least per section";
  EXPECT_EQ(check.emptyPlots, 0);
  EXPECT_TRUE(check.scriptErrors.empty()) << check.scriptErrors;
  const Image8& s = check.screenshot;
  ASSERT_EQ(s.width, 1280);
  ASSERT_EQ(s.height, 1600);
  std::set<int> colours;
  int rowsDrawn = 0;
  for (int y = 0; y < s.height; ++y) {
    bool drawn = false;
    for (int x = 0; x < s.width; ++x) {
      const int c = (s.At(x, y, 0) << 16) | (s.At(x, y, 1) << 8) | s.At(x, y, 2);
      if (colours.size() < 100000) colours.insert(c);
      drawn = drawn || c != ((s.At(0, y, 0) << 16) | (s.At(0, y, 1) << 8) | s.At(0, y, 2));
    }
    rowsDrawn += drawn;
  }
  EXPECT_GT(colours.size(), 500u) << "pictures and plots, not a blank page";
  EXPECT_GT(rowsDrawn, s.height / 2);
}

}  // namespace kelvaron::testing
