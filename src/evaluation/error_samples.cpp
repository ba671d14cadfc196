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
  if (x <= 0) return 1;
  const double p = std::pow(10.0, std::floor(std::log10(x)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * p >= x) return m * p;
  return 10 * p;
}

}  // namespace

void ErrorSamples::Add(double distance, double error) {
  if (!std::isfinite(distance) || !std::isfinite(error)) return;
  distances_.push_back(distance);
  errors_.push_back(error);
  sorted_.clear();
}

double ErrorSamples::Quantile(double q) const {
  if (errors_.empty()) return 0;
  if (sorted_.size() != errors_.size()) {
    sorted_ = errors_;
    std::sort(sorted_.begin(), sorted_.end());
  }
  const auto i = static_cast<std::size_t>(std::clamp(q, 0.0, 1.0) * double(sorted_.size() - 1) + 0.5);
  return sorted_[i];
}

double ErrorSamples::ShareAtMost(double limit) const {
  if (errors_.empty()) return 0;
  const auto n = std::count_if(errors_.begin(), errors_.end(), [&](double e) { return e <= limit; });
  return double(n) / double(errors_.size());
}

std::vector<ErrorCurvePoint> ErrorSamples::ByDistance(double binMetres) const {
  std::map<long long, std::vector<double>> bins;
  for (std::size_t i = 0; i < errors_.size(); ++i)
    bins[static_cast<long long>(std::floor(distances_[i] / binMetres))].push_back(errors_[i]);
  std::vector<ErrorCurvePoint> curve;
  for (auto& [bin, errors] : bins)
    curve.push_back({(double(bin) + 0.5) * binMetres, MedianOf(errors), (long long)errors.size()});
  return curve;
}

ErrorHistogram ErrorSamples::Histogram(int bins) const {
  ErrorHistogram h;
  h.binWidth = RoundUp(Quantile(0.95) / bins);
  h.counts.assign(std::size_t(std::max(1, bins)), 0);
  for (double e : errors_) {
    const auto i = static_cast<std::size_t>(std::max(0.0, std::floor(e / h.binWidth)));
    ++h.counts[std::min(i, h.counts.size() - 1)];
  }
  return h;
}

}  // namespace kelvaron::evaluation
