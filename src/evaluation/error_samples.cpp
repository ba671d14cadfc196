/*
 * Collects errors paired with the distance they were made at and condenses them into quantiles,
 * shares, a curve over distance and a histogram. Errors and distances sit at matching indexes of
 * two vectors. Quantiles read a sorted copy, built when first asked for and dropped by the next
 * sample, so the originals keep their pairing.
 */
#include "evaluation/error_samples.hpp"

#include <algorithm>
#include <cmath>
#include <map>

namespace kelvaron::evaluation {
namespace {

double MedianOf(std::vector<double> v) {
  if (v.empty()) return 0;
  const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
  std::nth_element(v.begin(), mid, v.end());
  return *mid;
}

// 1, 2 or 5 times a power of ten, at least `x`.
double RoundUp(double x) {
  // Zero or less gives 1, so a histogram of errors that are all 0 still has a width to divide by;
  // 1.7 gives 2, and 0.034 gives 0.05.
  if (x <= 0) return 1;
  const double p = std::pow(10.0, std::floor(std::log10(x)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * p >= x) return m * p;
  return 10 * p;
}

}  // namespace

void ErrorSamples::Add(double distance, double error) {
  if (!std::isfinite(distance) || !std::isfinite(error)) return;
  _distances.push_back(distance);
  _errors.push_back(error);
  _sorted.clear();
}

double ErrorSamples::Quantile(double q) const {
  if (_errors.empty()) return 0;
  if (_sorted.size() != _errors.size()) {
    _sorted = _errors;
    std::sort(_sorted.begin(), _sorted.end());
  }
  // Nearest rank: with 21 samples, q = 0.95 gives 0.95 × 20 + 0.5, cut to index 19.
  const auto i = static_cast<std::size_t>(std::clamp(q, 0.0, 1.0) * double(_sorted.size() - 1) + 0.5);
  return _sorted[i];
}

double ErrorSamples::ShareAtMost(double limit) const {
  if (_errors.empty()) return 0;
  const auto n = std::count_if(_errors.begin(), _errors.end(), [&](double e) { return e <= limit; });
  return double(n) / double(_errors.size());
}

std::vector<ErrorCurvePoint> ErrorSamples::ByDistance(double binMetres) const {
  // The ordered keys sort the curve by distance: 1.3 m in bins of 0.5 m falls in bin 2, plotted at
  // 1.25 m.
  std::map<long long, std::vector<double>> bins;
  for (std::size_t i = 0; i < _errors.size(); ++i)
    bins[static_cast<long long>(std::floor(_distances[i] / binMetres))].push_back(_errors[i]);
  std::vector<ErrorCurvePoint> curve;
  for (auto& [bin, errors] : bins)
    curve.push_back({(double(bin) + 0.5) * binMetres, MedianOf(errors), (long long)errors.size()});
  return curve;
}

ErrorHistogram ErrorSamples::Histogram(int bins) const {
  ErrorHistogram h;
  h.binWidth = RoundUp(Quantile(0.95) / bins);
  h.counts.assign(std::size_t(std::max(1, bins)), 0);
  for (double e : _errors) {
    const auto i = static_cast<std::size_t>(std::max(0.0, std::floor(e / h.binWidth)));
    ++h.counts[std::min(i, h.counts.size() - 1)];
  }
  return h;
}

}  // namespace kelvaron::evaluation
