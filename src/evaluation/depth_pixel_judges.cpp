// Judges of single depth pixels against the true surface along their ray.
#include <algorithm>
#include <cmath>

#include "evaluation/depth_judges.hpp"
#include "evaluation/depth_view.hpp"

namespace kelvaron::evaluation {
namespace {

constexpr int kStride = 2;  // every other depth pixel in both directions

// An empty whole gives 0, so a judge that saw nothing reports 0 % instead of dividing by zero.
double Percent(long long part, long long whole) {
  return whole > 0 ? 100.0 * double(part) / double(whole) : 0.0;
}

// Both vectors must have unit length. Rounding can still push their dot product slightly past 1,
// where acos would return NaN, hence the clamp.
double AngleDegrees(const Vec3& a, const Vec3& b) {
  return glm::degrees(std::acos(std::clamp(double(glm::dot(a, b)), -1.0, 1.0)));
}

// Compares depths along the viewing axis, not along the ray. Coverage is a share of the pixels
// with a true surface, while the other scores look only at those that also have depth, so holes
// lower coverage alone.
class DepthErrorJudge : public FrameJudge {
 public:
  explicit DepthErrorJudge(DepthErrorBounds b) : _b(std::move(b)) {}
  void Look(const JudgedFrame& f) override {
    // A view without an image has zero width and height, so the loops do nothing and the frame
    // leaves the scores unchanged.
    const DepthView view(f);
    for (int y = 0; y < view.Height(); y += kStride)
      for (int x = 0; x < view.Width(); x += kStride) {
        const auto truth = view.Truth(x, y);
        if (!truth.hit) continue;
        // Counted before the depth check, so that a hole still enters the coverage total.
        ++_pixels;
        const float m = view.Metres(x, y);
        if (m <= 0) continue;
        const double error = std::abs(m - truth.depth);
        _errors.Add(truth.depth, 1000.0 * error);
        // The tolerance grows with distance: a relative bound of 0.05 accepts 5 cm at 1 m and 15
        // cm at 3 m.
        _within += error <= _b.relative * truth.depth;
      }
  }
  std::vector<Score> Scores(const std::string& p) const override {
    const auto n = (long long)_errors.Size();
    return {Judged("pixels with depth", "%", Percent(n, _pixels), _b.coverage, p),
            Judged("median depth error", "mm", _errors.Quantile(0.5), _b.median, p),
            Judged("95th percentile depth error", "mm", _errors.Quantile(0.95), _b.p95, p),
            Judged("within " + std::to_string(int(std::lround(100 * _b.relative))) +
                       " % of the true depth",
                   "%", Percent(_within, n), _b.withinRelative, p)};
  }
  const ErrorSamples* Errors() const override { return &_errors; }

 private:
  DepthErrorBounds _b;
  ErrorSamples _errors;
  long long _pixels = 0, _within = 0;
};

// Measures the full 3D distance between each kept raw point and the true point of the same pixel.
// Pixels dropped for low confidence or missing depth don't count as errors; they show only in the
// number of points kept per frame.
class PointCloudJudge : public FrameJudge {
 public:
  explicit PointCloudJudge(PointCloudBounds b) : _b(std::move(b)) {}
  void Look(const JudgedFrame& f) override {
    const DepthView view(f, true);
    // Frames without a raw image must not count in _frames, or they would pull down the average of
    // kept points.
    if (!view.Ok()) return;
    ++_frames;
    for (int y = 0; y < view.Height(); y += kStride)
      for (int x = 0; x < view.Width(); x += kStride) {
        if (view.Confidence(x, y) < 128) continue;
        const auto point = view.Point(x, y);
        const auto truth = view.Truth(x, y);
        if (!point || !truth.hit) continue;
        ++_kept;
        _errors.Add(truth.distance, 1000.0 * glm::distance(*point, truth.point));
      }
  }
  std::vector<Score> Scores(const std::string& p) const override {
    return {Judged("points within 2 cm of the true surface", "%",
                   100.0 * _errors.ShareAtMost(20.0), _b.within2cm, p),
            Judged("median point distance", "mm", _errors.Quantile(0.5), _b.median, p),
            Judged("points kept per raw frame", "count",
                   _frames ? double(_kept) / double(_frames) : 0.0, Bound{}, p)};
  }
  const ErrorSamples* Errors() const override { return &_errors; }

 private:
  PointCloudBounds _b;
  ErrorSamples _errors;
  long long _frames = 0, _kept = 0;
};

// Pairs each sampled pixel with one in the same row and compares the two lengths, not the
// positions. An error that shifts both ends alike therefore cancels out.
class MeasureJudge : public FrameJudge {
 public:
  explicit MeasureJudge(MeasureBounds b) : _b(std::move(b)) {}
  void Look(const JudgedFrame& f) override {
    const DepthView view(f);
    // A 160 pixel wide image gives pairs 53 pixels apart. The inner loop stops once the right end
    // would leave the image.
    const int apart = view.Width() / 3;
    for (int y = 4; y < view.Height(); y += 8)
      for (int x = 4; x + apart < view.Width(); x += 8) {
        const auto a = view.Point(x, y), b = view.Point(x + apart, y);
        const auto ta = view.Truth(x, y), tb = view.Truth(x + apart, y);
        if (!a || !b || !ta.hit || !tb.hit) continue;
        const double truth = glm::distance(ta.point, tb.point);
        // The sample is filed under the distance of the farther end.
        _errors.Add(std::max(ta.distance, tb.distance),
                    1000.0 * std::abs(glm::distance(*a, *b) - truth));
      }
  }
  std::vector<Score> Scores(const std::string& p) const override {
    return {Judged("median length error", "mm", _errors.Quantile(0.5), _b.median, p),
            Judged("lengths within 5 cm", "%", 100.0 * _errors.ShareAtMost(50.0), _b.within5cm, p)};
  }
  const ErrorSamples* Errors() const override { return &_errors; }

 private:
  MeasureBounds _b;
  ErrorSamples _errors;
};

// Takes at most one sample per frame, at the centre pixel. The `worst` bound applies to the 90th
// percentile, not to the maximum.
class FocusJudge : public FrameJudge {
 public:
  explicit FocusJudge(FocusBounds b) : _b(std::move(b)) {}
  void Look(const JudgedFrame& f) override {
    const DepthView view(f);
    // Without an image the centre would become pixel 0, 0, and a true surface there would count
    // the frame as one lacking a focus distance.
    if (!view.Ok()) return;
    const int x = view.Width() / 2, y = view.Height() / 2;
    const auto truth = view.Truth(x, y);
    if (!truth.hit) return;
    // Counted once the true surface is known but before depth is read, so a hole at the centre
    // lowers the share of frames with a focus distance.
    ++_frames;
    const float m = view.Metres(x, y);
    if (m <= 0) return;
    _errors.Add(truth.depth, 1000.0 * std::abs(m - truth.depth));
  }
  std::vector<Score> Scores(const std::string& p) const override {
    return {Judged("median focus distance error", "mm", _errors.Quantile(0.5), _b.median, p),
            Judged("90th percentile focus distance error", "mm", _errors.Quantile(0.9), _b.worst, p),
            Judged("frames with a focus distance", "%", Percent((long long)_errors.Size(), _frames),
                   _b.found, p)};
  }
  const ErrorSamples* Errors() const override { return &_errors; }

 private:
  FocusBounds _b;
  ErrorSamples _errors;
  long long _frames = 0;
};

// Tests four virtual depths per pixel and sorts each test by the truth into hidden or visible. The
// two groups are scored apart, so depth that hides everything does well on the first and badly on
// the second.
class OcclusionJudge : public FrameJudge {
 public:
  explicit OcclusionJudge(OcclusionBounds b) : _b(std::move(b)) {}
  void Look(const JudgedFrame& f) override {
    const DepthView view(f);
    for (int y = 0; y < view.Height(); y += kStride)
      for (int x = 0; x < view.Width(); x += kStride) {
        const auto truth = view.Truth(x, y);
        const float m = view.Metres(x, y);
        for (float virtualDepth : {0.75f, 1.5f, 2.25f, 3.0f}) {
          // A ray that meets no surface hides nothing, so all four tests at that pixel belong to
          // the visible group.
          const bool hidden = truth.hit && truth.depth < virtualDepth;
          // A hole hides nothing either: it is wrong for a truly hidden surface and right for a
          // visible one. With truth at 2 m and depth at 1.4 m, the surface at 0.75 m is rightly
          // shown, the one at 1.5 m is wrongly hidden, and those at 2.25 and 3 m are rightly
          // hidden.
          const bool hides = m > 0 && m < virtualDepth;
          if (hidden) ++_behind, _hiddenRight += hides;
          else ++_front, _shownRight += !hides;
        }
      }
  }
  std::vector<Score> Scores(const std::string& p) const override {
    return {Judged("truly hidden pixels hidden", "%", Percent(_hiddenRight, _behind), _b.hidden, p),
            Judged("truly visible pixels shown", "%", Percent(_shownRight, _front), _b.shown, p)};
  }

 private:
  OcclusionBounds _b;
  long long _behind = 0, _front = 0, _hiddenRight = 0, _shownRight = 0;
};

// Puts two virtual points on each ray that meets a true surface and asks the depth about both.
// Depth that is too far fails the sunk test, and depth that is too near fails the clear test.
class SinkJudge : public FrameJudge {
 public:
  explicit SinkJudge(SinkBounds b) : _b(std::move(b)) {}
  void Look(const JudgedFrame& f) override {
    const DepthView view(f);
    for (int y = 0; y < view.Height(); y += kStride)
      for (int x = 0; x < view.Width(); x += kStride) {
        const auto truth = view.Truth(x, y);
        if (!truth.hit) continue;
        const float m = view.Metres(x, y);
        // Both totals include holes, which count as a failure to sink but as clear.
        ++_behind, ++_front;
        // A virtual point sinks where the depth there is nearer than the point.
        _sunk += m > 0 && m < truth.depth + 0.05f;
        // With truth at 2 m, a depth of 2.03 m passes both tests, 2.06 m fails to sink the rear
        // point, and 1.94 m wrongly covers the front one.
        _clear += !(m > 0 && m < truth.depth - 0.05f);
      }
  }
  std::vector<Score> Scores(const std::string& p) const override {
    return {Judged("points 5 cm inside real things found sunk", "%", Percent(_sunk, _behind), _b.sunk, p),
            Judged("points 5 cm in front found clear", "%", Percent(_clear, _front), _b.clear, p)};
  }

 private:
  SinkBounds _b;
  long long _behind = 0, _front = 0, _sunk = 0, _clear = 0;
};

// Checks only on which side of the water level a point falls, so a large depth error far from the
// level costs nothing while a small one near it can.
class WaterJudge : public FrameJudge {
 public:
  explicit WaterJudge(WaterBounds b) : _b(std::move(b)) {}
  void Look(const JudgedFrame& f) override {
    const DepthView view(f);
    struct Pixel {
      vimbra::SurfaceSample truth;
      std::optional<Vec3> point;
    };
    // Pixels are kept for a second pass because the level depends on the lowest true point of the
    // whole frame. Tracing again would repeat the costly part.
    std::vector<Pixel> pixels;
    float floor = std::numeric_limits<float>::infinity();
    for (int y = 0; y < view.Height(); y += kStride)
      for (int x = 0; x < view.Width(); x += kStride) {
        Pixel px{view.Truth(x, y), view.Point(x, y)};
        if (!px.truth.hit) continue;
        // Pixels without depth still help to set the level; only the second pass skips them.
        floor = std::min(floor, px.truth.point.y);
        pixels.push_back(px);
      }
    const float level = floor + 0.4f;
    for (const Pixel& px : pixels) {
      if (!px.point) continue;
      ++_judged;
      // With the level at 0.4 m, a true height of 0.10 m and a depth point at 0.35 m agree, while
      // 0.38 m and 0.42 m do not.
      _agree += (px.truth.point.y < level) == (px.point->y < level);
    }
  }
  std::vector<Score> Scores(const std::string& p) const override {
    return {Judged("pixels under or above the water as truly", "%", Percent(_agree, _judged),
                   _b.agree, p)};
  }

 private:
  WaterBounds _b;
  long long _judged = 0, _agree = 0;
};

// Scores position and direction separately: the 2 cm share covers every sampled point with depth
// and truth, the angles only those where a normal could be built. Missing normals therefore don't
// lower the angle scores.
class NormalJudge : public FrameJudge {
 public:
  explicit NormalJudge(NormalBounds b) : _b(std::move(b)) {}
  void Look(const JudgedFrame& f) override {
    const DepthView view(f);
    // The 2 pixel margin matches the neighbours that DepthView::Normal reads.
    for (int y = 2; y + 2 < view.Height(); y += 3)
      for (int x = 2; x + 2 < view.Width(); x += 3) {
        const auto point = view.Point(x, y);
        const auto truth = view.Truth(x, y);
        if (!point || !truth.hit) continue;
        ++_points;
        _near += glm::distance(*point, truth.point) <= 0.02f;
        if (const auto n = view.Normal(x, y)) _angles.Add(truth.distance, AngleDegrees(*n, truth.normal));
      }
  }
  std::vector<Score> Scores(const std::string& p) const override {
    return {Judged("surface points within 2 cm", "%", Percent(_near, _points), _b.within2cm, p),
            Judged("median normal error", "deg", _angles.Quantile(0.5), _b.medianAngle, p),
            Judged("normals within 20 degrees", "%", 100.0 * _angles.ShareAtMost(20.0),
                   _b.within20deg, p)};
  }
  const ErrorSamples* Errors() const override { return &_angles; }
  // These samples are angles, unlike the millimetre samples of the other judges here.
  std::string ErrorUnit() const override { return "deg"; }

 private:
  NormalBounds _b;
  ErrorSamples _angles;
  long long _points = 0, _near = 0;
};

}  // namespace

// The judge classes are local to this file, so callers get them through these functions, which
// hand over ownership.
std::unique_ptr<FrameJudge> MakeDepthErrorJudge(DepthErrorBounds b) {
  return std::make_unique<DepthErrorJudge>(std::move(b));
}
std::unique_ptr<FrameJudge> MakePointCloudJudge(PointCloudBounds b) {
  return std::make_unique<PointCloudJudge>(std::move(b));
}
std::unique_ptr<FrameJudge> MakeMeasureJudge(MeasureBounds b) {
  return std::make_unique<MeasureJudge>(std::move(b));
}
std::unique_ptr<FrameJudge> MakeFocusJudge(FocusBounds b) {
  return std::make_unique<FocusJudge>(std::move(b));
}
std::unique_ptr<FrameJudge> MakeOcclusionJudge(OcclusionBounds b) {
  return std::make_unique<OcclusionJudge>(std::move(b));
}
std::unique_ptr<FrameJudge> MakeSinkJudge(SinkBounds b) {
  return std::make_unique<SinkJudge>(std::move(b));
}
std::unique_ptr<FrameJudge> MakeWaterJudge(WaterBounds b) {
  return std::make_unique<WaterJudge>(std::move(b));
}
std::unique_ptr<FrameJudge> MakeNormalJudge(NormalBounds b) {
  return std::make_unique<NormalJudge>(std::move(b));
}

}  // namespace kelvaron::evaluation
