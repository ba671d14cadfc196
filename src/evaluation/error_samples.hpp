#pragma once
// Per-pixel (or per-point) errors of a judge with the true distance they were made at: the
// quantiles a judge scores, and the histogram and error-by-distance curve the report plots.
// Samples that are not finite are ignored.
#include <cstddef>
#include <vector>

namespace kelvaron::evaluation {

struct ErrorCurvePoint {
  double distance = 0;  // metres, centre of the bin
  double median = 0;    // error, in the samples' unit
  long long count = 0;
};

struct ErrorHistogram {
  double binWidth = 0;  // in the samples' unit; bin i holds [i, i + 1) × binWidth
  std::vector<long long> counts;  // the last bin also holds everything beyond it
};

class ErrorSamples {
 public:
  void Add(double distance, double error);
  std::size_t Size() const { return _errors.size(); }
  // The q-quantile (0..1) of the errors; 0 without samples.
  double Quantile(double q) const;
  // Share (0..1) of the samples at most `limit`.
  double ShareAtMost(double limit) const;
  // Median error in bins of `binMetres` of distance, bins without samples left out.
  std::vector<ErrorCurvePoint> ByDistance(double binMetres = 0.5) const;
  // `bins` bins from 0 to the 95th percentile (rounded up to a round width).
  ErrorHistogram Histogram(int bins = 20) const;

 private:
  std::vector<double> _errors, _distances;
  mutable std::vector<double> _sorted;
};

}  // namespace kelvaron::evaluation
