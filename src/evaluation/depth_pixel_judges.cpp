// Judges of single depth pixels against the true surface along their ray.
#include <algorithm>
#include <cmath>

#include "evaluation/depth_judges.hpp"
#include "evaluation/depth_view.hpp"

namespace kelvaron::evaluation {
namespace {

constexpr int kStride = 2;  // every other depth pixel in both directions

double Percent(long long part, long long whole) {
  return whole > 0 ? 100.0 * double(part) / double(whole) : 0.0;
}

double AngleDegrees(const Vec3& a, const Vec3& b) {
  return glm::degrees(std::acos(std::clamp(double(glm::dot(a, b)), -1.0, 1.0)));
}

class DepthErrorJudge : public FrameJudge {
 public:
  explicit DepthErrorJudge(DepthErrorBounds b) : b_(std::move(b)) {}
  void Look(const JudgedFrame& f) override {
    const DepthView view(f);
    for (int y = 0; y < view.Height(); y += kStride)
      for (int x = 0; x < view.Width(); x += kStride) {
        const auto truth = view.Truth(x, y);
        if (!truth.hit) continue;
        ++pixels_;
        const float m = view.Metres(x, y);
        if (m <= 0) continue;
        const double error = std::abs(m - truth.depth);
        errors_.Add(truth.depth, 1000.0 * error);
        within_ += error <= b_.relative * truth.depth;
      }
  }
  std::vector<Score> Scores(const std::string& p) const override {
    const auto n = (long long)errors_.Size();
    return {Judged("pixels with depth", "%", Percent(n, pixels_), b_.coverage, p),
            Judged("median depth error", "mm", errors_.Quantile(0.5), b_.median, p),
            Judged("95th percentile depth error", "mm", errors_.Quantile(0.95), b_.p95, p),
            Judged("within " + std::to_string(int(std::lround(100 * b_.relative))) +
                       " % of the true depth",
                   "%", Percent(within_, n), b_.withinRelative, p)};
  }
  const ErrorSamples* Errors() const override { return &errors_; }

 private:
  DepthErrorBounds b_;
  ErrorSamples errors_;
  long long pixels_ = 0, within_ = 0;
};

class PointCloudJudge : public FrameJudge {
 public:
  explicit PointCloudJudge(PointCloudBounds b) : b_(std::move(b)) {}
  void Look(const JudgedFrame& f) override {
    const DepthView view(f, true);
    if (!view.Ok()) return;
    ++frames_;
    for (int y = 0; y < view.Height(); y += kStride)
      for (int x = 0; x < view.Width(); x += kStride) {
        if (view.Confidence(x, y) < 128) continue;
        const auto point = view.Point(x, y);
        const auto truth = view.Truth(x, y);
        if (!point || !truth.hit) continue;
        ++kept_;
        errors_.Add(truth.distance, 1000.0 * glm::distance(*point, truth.point));
      }
  }
  std::vector<Score> Scores(const std::string& p) const override {
    return {Judged("points within 2 cm of the true surface", "%",
                   100.0 * errors_.ShareAtMost(20.0), b_.within2cm, p),
            Judged("median point distance", "mm", errors_.Quantile(0.5), b_.median, p),
            Judged("points kept per raw frame", "count",
                   frames_ ? double(kept_) / double(frames_) : 0.0, Bound{}, p)};
  }
  const ErrorSamples* Errors() const override { return &errors_; }

 private:
  PointCloudBounds b_;
  ErrorSamples errors_;
  long long frames_ = 0, kept_ = 0;
};

class MeasureJudge : public FrameJudge {
 public:
  explicit MeasureJudge(MeasureBounds b) : b_(std::move(b)) {}
  void Look(const JudgedFrame& f) override {
    const DepthView view(f);
    const int apart = view.Width() / 3;
    for (int y = 4; y < view.Height(); y += 8)
      for (int x = 4; x + apart < view.Width(); x += 8) {
        const auto a = view.Point(x, y), b = view.Point(x + apart, y);
        const auto ta = view.Truth(x, y), tb = view.Truth(x + apart, y);
        if (!a || !b || !ta.hit || !tb.hit) continue;
        const double truth = glm::distance(ta.point, tb.point);
        errors_.Add(std::max(ta.distance, tb.distance),
                    1000.0 * std::abs(glm::distance(*a, *b) - truth));
      }
  }
  std::vector<Score> Scores(const std::string& p) const override {
    return {Judged("median length error", "mm", errors_.Quantile(0.5), b_.median, p),
            Judged("lengths within 5 cm", "%", 100.0 * errors_.ShareAtMost(50.0), b_.within5cm, p)};
  }
  const ErrorSamples* Errors() const override { return &errors_; }

 private:
  MeasureBounds b_;
  ErrorSamples errors_;
};

class FocusJudge : public FrameJudge {
 public:
  explicit FocusJudge(FocusBounds b) : b_(std::move(b)) {}
  void Look(const JudgedFrame& f) override {
    const DepthView view(f);
    if (!view.Ok()) return;
    const int x = view.Width() / 2, y = view.Height() / 2;
    const auto truth = view.Truth(x, y);
    if (!truth.hit) return;
    ++frames_;
    const float m = view.Metres(x, y);
    if (m <= 0) return;
    errors_.Add(truth.depth, 1000.0 * std::abs(m - truth.depth));
  }
  std::vector<Score> Scores(const std::string& p) const override {
    return {Judged("median focus distance error", "mm", errors_.Quantile(0.5), b_.median, p),
            Judged("90th percentile focus distance error", "mm", errors_.Quantile(0.9), b_.worst, p),
            Judged("frames with a focus distance", "%", Percent((long long)errors_.Size(), frames_),
                   b_.found, p)};
  }
  const ErrorSamples* Errors() const override { return &errors_; }

 private:
  FocusBounds b_;
  ErrorSamples errors_;
  long long frames_ = 0;
};

class OcclusionJudge : public FrameJudge {
 public:
  explicit OcclusionJudge(OcclusionBounds b) : b_(std::move(b)) {}
  void Look(const JudgedFrame& f) override {
    const DepthView view(f);
    for (int y = 0; y < view.Height(); y += kStride)
      for (int x = 0; x < view.Width(); x += kStride) {
        const auto truth = view.Truth(x, y);
        const float m = view.Metres(x, y);
        for (float virtualDepth : {0.75f, 1.5f, 2.25f, 3.0f}) {
          const bool hidden = truth.hit && truth.depth < virtualDepth;
          const bool hides = m > 0 && m < virtualDepth;
          if (hidden) ++behind_, hiddenRight_ += hides;
          else ++front_, shownRight_ += !hides;
        }
      }
  }
  std::vector<Score> Scores(const std::string& p) const override {
    return {Judged("truly hidden pixels hidden", "%", Percent(hiddenRight_, behind_), b_.hidden, p),
            Judged("truly visible pixels shown", "%", Percent(shownRight_, front_), b_.shown, p)};
  }

 private:
  OcclusionBounds b_;
  long long behind_ = 0, front_ = 0, hiddenRight_ = 0, shownRight_ = 0;
};

class SinkJudge : public FrameJudge {
 public:
  explicit SinkJudge(SinkBounds b) : b_(std::move(b)) {}
  void Look(const JudgedFrame& f) override {
    const DepthView view(f);
    for (int y = 0; y < view.Height(); y += kStride)
      for (int x = 0; x < view.Width(); x += kStride) {
        const auto truth = view.Truth(x, y);
        if (!truth.hit) continue;
        const float m = view.Metres(x, y);
        ++behind_, ++front_;
        // A virtual point sinks where the depth there is nearer than the point.
        sunk_ += m > 0 && m < truth.depth + 0.05f;
        clear_ += !(m > 0 && m < truth.depth - 0.05f);
      }
  }
  std::vector<Score> Scores(const std::string& p) const override {
    return {Judged("points 5 cm inside real things found sunk", "%", Percent(sunk_, behind_), b_.sunk, p),
            Judged("points 5 cm in front found clear", "%", Percent(clear_, front_), b_.clear, p)};
  }

 private:
  SinkBounds b_;
  long long behind_ = 0, front_ = 0, sunk_ = 0, clear_ = 0;
};

class WaterJudge : public FrameJudge {
 public:
  explicit WaterJudge(WaterBounds b) : b_(std::move(b)) {}
  void Look(const JudgedFrame& f) override {
    const DepthView view(f);
    struct Pixel {
      vimbra::SurfaceSample truth;
      std::optional<Vec3> point;
    };
    std::vector<Pixel> pixels;
    float floor = std::numeric_limits<float>::infinity();
    for (int y = 0; y < view.Height(); y += kStride)
      for (int x = 0; x < view.Width(); x += kStride) {
        Pixel px{view.Truth(x, y), view.Point(x, y)};
        if (!px.truth.hit) continue;
        floor = std::min(floor, px.truth.point.y);
        pixels.push_back(px);
      }
    const float level = floor + 0.4f;
    for (const Pixel& px : pixels) {
      if (!px.point) continue;
      ++judged_;
      agree_ += (px.truth.point.y < level) == (px.point->y < level);
    }
  }
  std::vector<Score> Scores(const std::string& p) const override {
    return {Judged("pixels under or above the water as truly", "%", Percent(agree_, judged_),
                   b_.agree, p)};
  }

 private:
  WaterBounds b_;
  long long judged_ = 0, agree_ = 0;
};

class NormalJudge : public FrameJudge {
 public:
  explicit NormalJudge(NormalBounds b) : b_(std::move(b)) {}
  void Look(const JudgedFrame& f) override {
    const DepthView view(f);
    for (int y = 2; y + 2 < view.Height(); y += 3)
      for (int x = 2; x + 2 < view.Width(); x += 3) {
        const auto point = view.Point(x, y);
        const auto truth = view.Truth(x, y);
        if (!point || !truth.hit) continue;
        ++points_;
        near_ += glm::distance(*point, truth.point) <= 0.02f;
        if (const auto n = view.Normal(x, y)) angles_.Add(truth.distance, AngleDegrees(*n, truth.normal));
      }
  }
  std::vector<Score> Scores(const std::string& p) const override {
    return {Judged("surface points within 2 cm", "%", Percent(near_, points_), b_.within2cm, p),
            Judged("median normal error", "deg", angles_.Quantile(0.5), b_.medianAngle, p),
            Judged("normals within 20 degrees", "%", 100.0 * angles_.ShareAtMost(20.0),
                   b_.within20deg, p)};
  }
  const ErrorSamples* Errors() const override { return &angles_; }
  std::string ErrorUnit() const override { return "deg"; }

 private:
  NormalBounds b_;
  ErrorSamples angles_;
  long long points_ = 0, near_ = 0;
};

}  // namespace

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
