#pragma once
// report.html: one self-contained page (images embedded as data URIs, plots as inline SVG, no
// network) that people open in a browser. `evaluate --out` writes one with each demo's scores
// against their bounds, its own contact-sheet tile on each world and sensor profile and its depth
// error maps, and plots of its error against distance per
// world and sensor profile and of its error's histogram; `tour --out` one with each demo's
// contact-sheet tile, its captures as a frame strip and its frame times over the tour.
//
// A small script on the page checks, once it has loaded, that every image decoded and every plot
// drew, marks what did not, and puts the counts on <body> (data-sections, data-images,
// data-broken, data-plots, data-empty-plots) for readers and tests.
#include <string>
#include <vector>

#include "core/image.hpp"
#include "evaluation/evaluation_grid.hpp"
#include "tour_report.hpp"

namespace kelvaron::app {

std::string EvaluationReportHtml(const evaluation::EvaluationGrid& grid,
                                 const std::vector<evaluation::CellOutcome>& outcomes,
                                 const std::string& build);

// `tiles[i]`: the contact sheet's frame of report.demos[i] (null or empty: none); the captures
// are read from the files the report names.
std::string TourReportHtml(const TourReport& report, const std::vector<const Image8*>& tiles);

}  // namespace kelvaron::app
