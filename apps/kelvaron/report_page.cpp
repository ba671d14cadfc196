/*
 * Builds the HTML pages for an evaluation grid and for a tour as single strings. Pictures are
 * embedded as base64 PNGs, plots as inline SVG, and the style and script are written into the
 * page, so it can be moved without other files. EvaluationReportHtml sums up the outcomes and adds
 * one EvaluationSection per demo table, while TourReportHtml builds its sections itself; both hand
 * their body to Page. The helpers return markup, so plain text has to go through Escape before it
 * is joined in.
 */
#include "report_page.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

#include "contact_sheet.hpp"
#include "evaluation/cell_pictures.hpp"
#include "evaluation/frame_judge.hpp"

namespace kelvaron::app {
namespace {

using namespace kelvaron::evaluation;

// Given to series by position and reused from the start when they run out: with eight colours the
// ninth series gets the first one again.
const char* kColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e", "#17becf", "#8c564b", "#e377c2"};

// Fits element text and attributes in double quotes; single quotes are left alone, so attributes
// must not use them. Pass raw text only, as escaping twice would make the entity names visible on
// the page.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// `format` must take exactly one double. Values that are not finite become a dash, so no "nan"
// reaches the tables.
std::string Number(double v, const char* format = "%.1f") {
  if (!std::isfinite(v)) return "-";
  char text[48];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

// Takes bytes that are already a PNG. No bytes give no markup, so a missing picture leaves no
// broken image behind.
std::string Img(const std::vector<std::uint8_t>& png, const std::string& alt) {
  if (png.empty()) return "";
  return "<img alt=\"" + Escape(alt) + "\" title=\"" + Escape(alt) + "\" src=\"data:image/png;base64," +
         Base64(png) + "\">";
}

std::string Img(const Image8& image, const std::string& alt, int width) {
  if (image.Empty()) return "";
  // Keeps the proportions: 640 x 480 at width 160 gives 480 * 160 / 640 = 120. The lower limit of
  // 1 is for very flat images, where 2000 x 10 would round down to 0.
  const int height = std::max(1, image.height * width / image.width);
  // Images are only ever made smaller; one already narrow enough is encoded as it is. A failed
  // encoding leaves the picture out rather than failing the report.
  auto png = EncodePng(image.width > width ? ScaleDown(image, width, height) : image);
  return png ? Img(*png, alt) : "";
}

// One line of a plot: `name` goes into the legend, and the points are in the axes' units and
// joined in the order given, not sorted.
struct Series {
  std::string name;
  std::vector<std::pair<double, double>> points;
};

// 1, 2 or 5 times a power of ten, at least x.
double NiceCeiling(double x) {
  // Written as a negation so that NaN is caught along with zero and negative values. The result is
  // never zero, which Plot relies on when it divides by it.
  if (!(x > 0)) return 1;
  const double p = std::pow(10.0, std::floor(std::log10(x)));
  // For x = 37, p is 10; 10 and 20 are too small and 50 is returned. The factor 0.999 forgives a
  // tiny excess, so 20.01 still gives 20 instead of jumping to 50.
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * p >= x * 0.999) return m * p;
  return 10 * p;
}

// A line plot with axes from 0, four ticks each, and a legend.
std::string Plot(const std::string& title, const std::string& xLabel, const std::string& yLabel,
                 const std::vector<Series>& series) {
  // Only finite values set the ranges, since one infinity would squeeze everything else flat. With
  // no usable points both stay 0 and NiceCeiling makes the axes run to 1.
  double xMax = 0, yMax = 0;
  for (const Series& s : series)
    for (auto [x, y] : s.points) {
      if (std::isfinite(x)) xMax = std::max(xMax, x);
      if (std::isfinite(y)) yMax = std::max(yMax, y);
    }
  xMax = NiceCeiling(xMax);
  yMax = NiceCeiling(yMax);
  const int w = 420, h = 230, left = 56, right = 12, top = 26, bottom = 40;
  const double pw = w - left - right, ph = h - top - bottom;
  // Maps data to picture units. The plot area is 420 - 56 - 12 = 352 wide, so x = 0 lands at 56
  // and xMax at 408.
  auto X = [&](double x) { return left + pw * x / xMax; };
  // SVG's y grows downwards, hence the 1 - y / yMax: 0 lands at 190, the bottom of the frame, and
  // yMax at 26, its top.
  auto Y = [&](double y) { return top + ph * (1 - y / yMax); };
  std::ostringstream svg;
  svg << "<svg class=\"plot\" viewBox=\"0 0 " << w << " " << h << "\" width=\"" << w << "\" height=\"" << h
      << "\" role=\"img\"><title>" << Escape(title) << "</title>"
      << "<text x=\"" << left << "\" y=\"16\" class=\"t\">" << Escape(title) << "</text>"
      << "<rect x=\"" << left << "\" y=\"" << top << "\" width=\"" << pw << "\" height=\"" << ph
      << "\" class=\"frame\"/>";
  // Five labels for four steps, as both ends are marked: a yMax of 50 gives 0, 12.5, 25, 37.5 and
  // 50. Grid lines are drawn for y only.
  for (int i = 0; i <= 4; ++i) {
    const double xv = xMax * i / 4, yv = yMax * i / 4;
    svg << "<text x=\"" << X(xv) << "\" y=\"" << h - bottom + 14 << "\" class=\"tick\" text-anchor=\"middle\">"
        << Number(xv, "%g") << "</text>"
        << "<text x=\"" << left - 4 << "\" y=\"" << Y(yv) + 4 << "\" class=\"tick\" text-anchor=\"end\">"
        << Number(yv, "%g") << "</text>"
        << "<line x1=\"" << left << "\" x2=\"" << left + pw << "\" y1=\"" << Y(yv) << "\" y2=\"" << Y(yv)
        << "\" class=\"grid\"/>";
  }
  svg << "<text x=\"" << left + pw / 2 << "\" y=\"" << h - 6 << "\" class=\"tick\" text-anchor=\"middle\">"
      << Escape(xLabel) << "</text>"
      << "<text transform=\"translate(12 " << top + ph / 2 << ") rotate(-90)\" class=\"tick\" "
      << "text-anchor=\"middle\">" << Escape(yLabel) << "</text>";
  // The legend sits inside the frame at the top right, one row of 13 units per series, so the rows
  // start at y = 40, 53 and 66.
  for (std::size_t i = 0; i < series.size(); ++i) {
    const char* colour = kColours[i % std::size(kColours)];
    svg << "<polyline fill=\"none\" stroke=\"" << colour << "\" stroke-width=\"2\" points=\"";
    // A point that is not finite is left out, so the line runs straight from its neighbour before
    // to the one after.
    for (auto [x, y] : series[i].points)
      if (std::isfinite(x) && std::isfinite(y)) svg << X(x) << "," << Y(y) << " ";
    svg << "\"/><text x=\"" << left + pw - 4 << "\" y=\"" << top + 14 + 13 * double(i)
        << "\" class=\"tick\" text-anchor=\"end\" fill=\"" << colour << "\">" << Escape(series[i].name)
        << "</text>";
  }
  svg << "</svg>";
  return svg.str();
}

// The class names must match those written by the functions below. "broken" and "empty" are set
// only by the script in kCheck, which outlines such pictures and plots in red.
const char* kStyle = R"(
body{font:14px/1.4 system-ui,sans-serif;margin:24px;color:#222;background:#fafafa}
h1{font-size:22px}h2{font-size:18px;margin:0 0 4px}section.demo{background:#fff;border:1px solid #ddd;
border-radius:6px;padding:14px;margin:0 0 18px}.row{display:flex;flex-wrap:wrap;gap:10px;align-items:flex-start}
img{border:1px solid #ccc;max-width:100%}img.broken{border:3px solid red}figure{margin:0}
figcaption{font-size:12px;color:#555}table{border-collapse:collapse;margin:8px 0}
td,th{border:1px solid #ddd;padding:3px 8px;text-align:right}th{background:#f0f0f0}td.name{text-align:left}
td.pass{background:#d9f2d9}td.fail{background:#f7d4d4;font-weight:bold}figure.tile p{width:160px}.muted{color:#666}
svg.plot{background:#fff}svg .frame{fill:none;stroke:#999}svg .grid{stroke:#eee}svg .t{font:bold 12px sans-serif}
svg .tick{font:11px sans-serif}svg.empty{outline:3px solid red}pre{background:#f4f4f4;padding:8px}
)";

// Waits for the load event, because before it an image may simply not have arrived yet. An image
// without a natural width could not be decoded, and a plot is empty when none of its lines has two
// points. The totals are left as data attributes on the body, where a program that opens the page
// can read them.
const char* kCheck = R"(<script>
window.addEventListener('load', function () {
  var images = document.querySelectorAll('img'), broken = 0;
  images.forEach(function (i) { if (!i.complete || i.naturalWidth === 0) { broken++; i.classList.add('broken'); } });
  var plots = document.querySelectorAll('svg.plot'), empty = 0;
  plots.forEach(function (p) {
    var drawn = Array.prototype.some.call(p.querySelectorAll('polyline'), function (l) { return l.points.length > 1; });
    if (!drawn) { empty++; p.classList.add('empty'); }
  });
  var b = document.body.dataset;
  b.sections = document.querySelectorAll('section.demo').length;
  b.images = images.length; b.broken = broken; b.plots = plots.length; b.emptyPlots = empty;
});
</script>)";

// The title is escaped here, but `body` is inserted as it is and must already be finished markup.
std::string Page(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + Escape(title) +
         "</title><style>" + kStyle + "</style></head><body>\n<h1>" + Escape(title) + "</h1>\n" + body +
         kCheck + "\n</body></html>\n";
}

// Lays out one demo: pictures first, then the score table with the cells that failed, then two
// plots. The table shows the worst seed while pictures and plots use the first, so a bad score
// need not be visible in them.
std::string EvaluationSection(const DemoTable& t) {
  const JudgeEntry* judge = FindJudge(t.demo);
  std::ostringstream html;
  html << "<section class=\"demo\" id=\"" << Escape(t.demo) << "\"><h2>" << Escape(t.demo) << ": "
       << Escape(judge ? judge->judge : "") << "</h2><div class=\"muted\">"
       << Escape(judge ? judge->measures : "") << "</div>";
  // The demo's own contact-sheet tile on each world and profile (its first seed), then the first
  // world and profile's depth error maps; the first seed of each world and profile stands for it
  // in the plots. Without a tile (a run that made none) the camera's view halfway along the path
  // stands in.
  html << "<div class=\"row\">";
  for (const std::string& c : t.columns) {
    // A column without a first-seed result is skipped; the test has to come before at(), which
    // throws for a missing key.
    if (!t.firstSeed.count(c)) continue;
    const CellResult& r = *t.firstSeed.at(c);
    // A tile is shown if there is one, else the note saying why there is none; with neither, the
    // column adds nothing to this row.
    if (!r.tilePng.empty())
      html << "<figure class=\"tile\">" << Img(r.tilePng, t.demo + ": contact sheet on " + c)
           << "<figcaption>contact sheet, " << Escape(c) << "</figcaption></figure>";
    else if (!r.tileNote.empty())
      html << "<figure class=\"tile\"><p class=\"fail\">" << Escape(r.tileNote) << "</p><figcaption>no contact sheet, "
           << Escape(c) << "</figcaption></figure>";
  }
  if (!t.columns.empty() && t.firstSeed.count(t.columns.front())) {
    const CellResult& r = *t.firstSeed.at(t.columns.front());
    // The camera view is used only when this column has no note either, since a note already fills
    // the tile's place.
    if (r.tilePng.empty() && r.tileNote.empty() && !r.viewPng.empty())
      html << "<figure>" << Img(r.viewPng, t.demo + ": the view on " + r.cell.world)
           << "<figcaption>halfway along " << Escape(r.cell.world) << "'s camera path</figcaption></figure>";
    if (!r.errorPngs.empty()) {
      html << "<figure><div class=\"row\">";
      for (const auto& png : r.errorPngs) html << Img(png, t.demo + ": depth error on " + t.columns.front());
      html << "</div><figcaption>depth error, " << Escape(t.columns.front())
           << ": first, middle, last frame (dark blue 0 to red 10 cm, white no depth)</figcaption></figure>";
    }
  }
  html << "</div>";

  // Scores: the worst seed's value per world and profile, green where every seed held the bound.
  html << "<table><tr><th class=\"name\">score</th>";
  for (const std::string& c : t.columns) html << "<th>" << Escape(c) << "</th>";
  html << "</tr>";
  for (const std::string& name : t.scores) {
    html << "<tr><td class=\"name\">" << Escape(name) << "</td>";
    for (const std::string& c : t.columns) {
      const DemoTable::Entry* e = t.At(name, c);
      // The dash still takes up a cell, so the values after it stay under their own column
      // headings.
      if (!e) {
        html << "<td>-</td>";
        continue;
      }
      const Score& s = *e->worst;
      // A score without a limit gets neither colour nor bound text, as there is nothing for it to
      // pass or fail.
      html << "<td class=\"" << (!s.limit ? "" : e->failed ? "fail" : "pass") << "\">"
           << Number(s.value, s.unit == "count" ? "%.0f" : "%.1f") << " " << Escape(s.unit)
           << (s.limit ? "<br><span class=\"muted\">" + Escape(BoundText(s)) + "</span>" : "") << "</td>";
    }
    html << "</tr>";
  }
  html << "</table>";
  for (const CellOutcome* o : t.failedCells)
    html << "<p class=\"fail\">" << Escape(o->cell.world + "/" + o->cell.sensor) << " seed " << o->cell.seed
         << ": " << Escape(o->result.Error()) << "</p>";

  // Plots of the error the judge keeps per pixel.
  std::vector<Series> curves, histograms;
  // Both plots have one label for all columns, so the last column with a result decides: `unit`
  // keeps its earlier value when a result names none, while `of` is always replaced. The labels
  // therefore fit only if a demo's cells agree on them.
  std::string unit = "mm", of;
  for (const std::string& c : t.columns) {
    if (!t.firstSeed.count(c)) continue;
    const CellResult& r = *t.firstSeed.at(c);
    unit = r.errorUnit.empty() ? unit : r.errorUnit;
    of = r.errorOf;
    Series curve{c, {}}, histogram{c, {}};
    for (const ErrorCurvePoint& p : r.errorByDistance) curve.points.push_back({p.distance, p.median});
    long long total = 0;
    for (long long n : r.histogram.counts) total += n;
    // Each bin becomes two points of equal height, which the line joins into steps. Counts of 1
    // and 3 with a bin width of 2 give 25 % from 0 to 2 and 75 % from 2 to 4. Testing the total in
    // the loop condition avoids dividing by zero and leaves the series without points.
    for (std::size_t i = 0; i < r.histogram.counts.size() && total > 0; ++i) {
      const double share = 100.0 * double(r.histogram.counts[i]) / double(total);
      histogram.points.push_back({r.histogram.binWidth * double(i), share});
      histogram.points.push_back({r.histogram.binWidth * double(i + 1), share});
    }
    curves.push_back(curve);
    histograms.push_back(histogram);
  }
  html << "<div class=\"row\">"
       << Plot("median " + of + " error against distance", "distance (m)", "error (" + unit + ")", curves)
       << Plot("histogram of the " + of + " error", "error (" + unit + ")", "share of samples (%)", histograms)
       << "</div></section>\n";
  return html.str();
}

}  // namespace

std::string EvaluationReportHtml(const EvaluationGrid& grid, const std::vector<CellOutcome>& outcomes,
                                 const std::string& build) {
  // Keyed by path, so a world or profile used by many cells is listed once, and the rows come out
  // sorted by path.
  std::map<std::string, std::string> files;
  bool pass = true;
  for (const CellOutcome& o : outcomes) {
    // The result is tested before Pass() is called on it, since a cell that could not run has
    // none; such a cell fails the whole grid.
    pass = pass && o.result && o.result->Pass();
    if (o.result) {
      files[o.result->worldFile.path] = o.result->worldFile.hash;
      files[o.result->sensorFile.path] = o.result->sensorFile.hash;
    }
  }
  std::ostringstream body;
  std::string seeds;
  for (std::uint32_t s : grid.seeds) seeds += (seeds.empty() ? "" : ", ") + std::to_string(s);
  auto join = [](const std::vector<std::string>& v) {
    std::string out;
    for (const std::string& s : v) out += (out.empty() ? "" : ", ") + s;
    return out;
  };
  body << "<p class=\"" << (pass ? "pass" : "fail") << "\"><b>"
       << (pass ? "Every bound holds." : "A bound failed or a cell could not run.") << "</b> "
       << outcomes.size() << " cells; each demo's scores are the worst seed's, green where every "
       << "seed held the sensor profile's bound.</p><table>"
       << "<tr><td class=\"name\">worlds</td><td class=\"name\">" << Escape(join(grid.worlds)) << "</td></tr>"
       << "<tr><td class=\"name\">sensor profiles</td><td class=\"name\">" << Escape(join(grid.sensors)) << "</td></tr>"
       << "<tr><td class=\"name\">seeds</td><td class=\"name\">" << Escape(seeds) << "</td></tr>"
       << "<tr><td class=\"name\">frames per cell</td><td class=\"name\">" << grid.frames << "</td></tr>"
       << "<tr><td class=\"name\">build</td><td class=\"name\">" << Escape(build) << "</td></tr>";
  for (const auto& [path, hash] : files)
    body << "<tr><td class=\"name\">" << Escape(path) << "</td><td class=\"name\">" << Escape(hash) << "</td></tr>";
  body << "</table>\n";
  for (const DemoTable& t : DemoTables(outcomes)) body << EvaluationSection(t);
  return Page("Kelvaron evaluation", body.str());
}

// `tiles` is matched to the report's demos by position. It may be shorter than them or hold null
// pointers, and the images stay the caller's.
std::string TourReportHtml(const TourReport& report, const std::vector<const Image8*>& tiles) {
  std::ostringstream body;
  body << "<p class=\"" << (report.Ok() ? "pass" : "fail") << "\"><b>"
       << (report.Ok() ? "Every demo loaded and nothing logged an error." : "A demo failed or an error was logged.")
       << "</b></p><table>"
       << "<tr><td class=\"name\">world</td><td class=\"name\">" << Escape(report.world) << "</td></tr>"
       << "<tr><td class=\"name\">sensor profile</td><td class=\"name\">" << Escape(report.sensor) << "</td></tr>"
       << "<tr><td class=\"name\">screen</td><td class=\"name\">" << report.screenWidth << " x "
       << report.screenHeight << "</td></tr>"
       << "<tr><td class=\"name\">frame time</td><td class=\"name\">" << Number(report.frameTimeS, "%.4f") << " s</td></tr>"
       << "<tr><td class=\"name\">frames, wall time</td><td class=\"name\">" << report.totalFrames << ", "
       << Number(report.wallSeconds) << " s</td></tr>";
  if (!report.abort.empty())
    body << "<tr><td class=\"name\">stopped</td><td class=\"name fail\">" << Escape(report.abort) << "</td></tr>";
  body << "</table>\n";
  // Frame times over the whole tour, one line per demo.
  std::vector<Series> all;
  // Counts on across the demos, so their lines follow one another: if the first has 100 frames it
  // covers 0 to 99 and the next starts at 100.
  double at = 0;
  for (const DemoReport& d : report.demos) {
    Series s{d.name, {}};
    for (double ms : d.frameMs) s.points.push_back({at++, ms});
    // A demo without frames, such as one that never loaded, gets no legend entry here, though its
    // section below is still written.
    if (!s.points.empty()) all.push_back(s);
  }
  if (!all.empty()) body << Plot("frame time over the tour", "frame", "ms", all);
  for (std::size_t i = 0; i < report.demos.size(); ++i) {
    const DemoReport& d = report.demos[i];
    body << "<section class=\"demo\" id=\"" << Escape(d.name) << "\"><h2>" << Escape(d.caption) << "</h2>"
         << "<div class=\"muted\">" << Escape(d.name) << " (" << Escape(d.file) << ")</div><div class=\"row\">";
    // The order of the tests matters: the index first, then the pointer, and only then the image
    // itself.
    if (i < tiles.size() && tiles[i] && !tiles[i]->Empty())
      body << "<figure>" << Img(*tiles[i], d.caption, 160) << "<figcaption>contact sheet</figcaption></figure>";
    // The frame strip: what the tour captured while working the demo's controls.
    for (const std::string& capture : d.captures) {
      // The capture that is the demo's sheet is kept out of the strip, as the contact-sheet figure
      // has its own place in front.
      if (capture == d.sheet) continue;
      // A capture that cannot be read back is left out without a word; the others are scaled down
      // to a width of 110, against 160 for the tile.
      auto image = ReadPng8(capture);
      if (image) body << "<figure>" << Img(*image, capture, 110) << "</figure>";
    }
    body << "</div><table><tr><td class=\"name\">loaded</td><td class=\"" << (d.loaded ? "pass" : "fail") << "\">"
         << (d.loaded ? "yes, after " + Number(d.secondsToLoad) + " s" : Escape(d.failure)) << "</td></tr>"
         << "<tr><td class=\"name\">frames, median, worst</td><td>" << d.frames << ", " << Number(d.MedianMs())
         << " ms, " << Number(d.WorstMs()) << " ms</td></tr>"
         << "<tr><td class=\"name\">warnings, errors</td><td class=\"" << (d.errors.empty() ? "pass" : "fail")
         << "\">" << d.warnings.size() << ", " << d.errors.size() << "</td></tr></table>";
    for (const std::string& e : d.errors) body << "<pre>" << Escape(e) << "</pre>";
    Series frames{d.name, {}};
    // Frames are numbered from 0 again here, unlike in the plot of the whole tour, so a slow frame
    // can be placed within this visit.
    for (std::size_t f = 0; f < d.frameMs.size(); ++f) frames.points.push_back({double(f), d.frameMs[f]});
    body << Plot("frame time", "frame of the visit", "ms", {frames}) << "</section>\n";
  }
  return Page("Kelvaron tour", body.str());
}

}  // namespace kelvaron::app
