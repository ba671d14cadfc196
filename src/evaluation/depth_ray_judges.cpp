// Judges of meshes built on depth and of rays that travel through it.
#include <algorithm>
#include <cmath>

#include "backends/vimbra/world_tracer.hpp"
#include "evaluation/depth_judges.hpp"
#include "evaluation/depth_view.hpp"
#include "evaluation/surface_offset.hpp"

namespace kelvaron::evaluation {
namespace {

double Percent(double share) {
  return 100.0 * share;
}

// Metres between a point and the true surface seen through it from the eye, along the surface's
// normal (infinite when the ray meets nothing).
double OffSurface(const vimbra::WorldTracer& truth, const Vec3& eye, const Vec3& point) {
  const SurfaceOffset o = OffTrueSurface(truth, eye, point);
  return o.truth.hit ? double(o.alongNormal) : std::numeric_limits<double>::infinity();
}

// Whether a point lies behind the depth seen at its pixel; none outside the image or where the
// pixel has no depth.
std::optional<bool> BehindDepth(const DepthView& view, const Vec3& p) {
  const auto at = view.Project(p);
  if (!at) return std::nullopt;
  const float m = view.Metres(at->x, at->y);
  if (m <= 0) return std::nullopt;
  return at->depth >= m;
}

// The first point along a ray where it passes behind the depth: 1 cm steps from 10 cm to 8 m,
// then halving the last step down to a tenth of a millimetre; none when the ray leaves the image
// first or finds nothing.
std::optional<Vec3> MarchThroughDepth(const DepthView& view, const Vec3& from, const Vec3& direction) {
  for (float t = 0.1f; t < 8.0f; t += 0.01f) {
    const Vec3 p = from + direction * t;
    if (!view.Project(p)) return std::nullopt;
    if (BehindDepth(view, p).value_or(false)) {
      float lo = t - 0.01f, hi = t;
      while (hi - lo > 1e-4f) {
        const float mid = 0.5f * (lo + hi);
        (BehindDepth(view, from + direction * mid).value_or(false) ? hi : lo) = mid;
      }
      return from + direction * hi;
    }
  }
  return std::nullopt;
}

// The normal depth gives where a point falls in the image.
std::optional<Vec3> NormalAt(const DepthView& view, const Vec3& p) {
  const auto at = view.Project(p);
  return at ? view.Normal(at->x, at->y) : std::nullopt;
}

class MeshJudge : public FrameJudge {
 public:
  explicit MeshJudge(MeshBounds b) : _b(std::move(b)) {}
  void Look(const JudgedFrame& f) override {
    const DepthView view(f);
    const Vec3 eye = view.SensorPose().position;
    const int s = _b.step;
    for (int y = 0; y + s < view.Height(); y += s)
      for (int x = 0; x + s < view.Width(); x += s) {
        const auto a = view.Point(x, y), b = view.Point(x + s, y);
        const auto c = view.Point(x, y + s), d = view.Point(x + s, y + s);
        if (a && b && c) Judge(f.truth, eye, (*a + *b + *c) / 3.0f);
        if (b && c && d) Judge(f.truth, eye, (*b + *c + *d) / 3.0f);
      }
  }
  std::vector<Score> Scores(const std::string& p) const override {
    return {Judged("median distance of the mesh from the true surface", "mm", _errors.Quantile(0.5),
                   _b.median, p),
            Judged("mesh within 5 cm of the true surface", "%", Percent(_errors.ShareAtMost(50.0)),
                   _b.within5cm, p)};
  }
  const ErrorSamples* Errors() const override { return &_errors; }

 private:
  void Judge(const vimbra::WorldTracer& truth, const Vec3& eye, const Vec3& centre) {
    _errors.Add(glm::distance(eye, centre), 1000.0 * OffSurface(truth, eye, centre));
  }
  MeshBounds _b;
  ErrorSamples _errors;
};

class LaserJudge : public FrameJudge {
 public:
  explicit LaserJudge(LaserBounds b) : _b(std::move(b)) {}
  void Look(const JudgedFrame& f) override {
    const DepthView view(f);
    if (!view.Ok()) return;
    const Vec3 eye = view.SensorPose().position;
    // A fan of beams over the view, from the sensor through every 16th depth pixel.
    for (int y = 8; y < view.Height(); y += 16)
      for (int x = 8; x < view.Width(); x += 16) {
        const auto truth = view.Truth(x, y);
        if (!truth.hit) continue;
        const Vec3 direction = glm::normalize(truth.point - eye);
        ++_beams;
        const auto first = MarchThroughDepth(view, eye, direction);
        if (!first) continue;
        _first.Add(glm::distance(eye, *first), 1000.0 * OffSurface(f.truth, eye, *first));
        const auto n = NormalAt(view, *first);
        if (!n) continue;
        const Vec3 bounced = glm::reflect(direction, *n);
        if (const auto second = MarchThroughDepth(view, *first + bounced * 0.02f, bounced))
          _second.Add(glm::distance(eye, *second), 1000.0 * OffSurface(f.truth, eye, *second));
      }
  }
  std::vector<Score> Scores(const std::string& p) const override {
    return {Judged("first bounces within 2 cm of the true surface", "%",
                   Percent(_first.ShareAtMost(20.0) * double(_first.Size()) / double(std::max(1LL, _beams))),
                   _b.first2cm, p),
            Judged("second bounces within 5 cm of the true surface", "%",
                   Percent(_second.ShareAtMost(50.0)), _b.second5cm, p),
            Judged("median first bounce error", "mm", _first.Quantile(0.5), Bound{}, p)};
  }
  const ErrorSamples* Errors() const override { return &_first; }

 private:
  LaserBounds _b;
  ErrorSamples _first, _second;
  long long _beams = 0;
};

class SnowJudge : public FrameJudge {
 public:
  explicit SnowJudge(SnowBounds b) : _b(std::move(b)) {}
  void Look(const JudgedFrame& f) override {
    const DepthView view(f);
    const Vec3 eye = view.SensorPose().position;
    for (int y = 4; y < view.Height(); y += 8)
      for (int x = 4; x < view.Width(); x += 8) {
        const auto truth = view.Truth(x, y);
        if (!truth.hit || truth.normal.y < 0.7f) continue;  // flakes rest on upward surfaces
        ++_flakes;
        // Falls from half a metre above in 5 mm steps until it passes behind the depth (out of
        // view, or over holes, it falls on).
        for (float h = 0.5f; h > -0.5f; h -= 0.005f) {
          const Vec3 p = truth.point + Vec3(0, h, 0);
          if (!BehindDepth(view, p).value_or(false)) continue;
          // Settled: the nearest true surface straight below or above it.
          const auto down = f.truth.Cast(p + Vec3(0, 0.001f, 0), Vec3(0, -1, 0));
          const auto up = f.truth.Cast(p, Vec3(0, 1, 0));
          double off = std::numeric_limits<double>::infinity();
          if (down.hit) off = std::min(off, double(down.distance) - 0.001);
          if (up.hit) off = std::min(off, double(up.distance));
          _errors.Add(glm::distance(eye, p), 1000.0 * std::max(0.0, off));
          break;
        }
      }
  }
  std::vector<Score> Scores(const std::string& p) const override {
    const double settled = double(_errors.Size());
    return {Judged("flakes settled within 5 cm of a true surface", "%",
                   _flakes ? Percent(_errors.ShareAtMost(50.0) * settled / double(_flakes)) : 0.0,
                   _b.onSurface, p),
            Judged("median height of settled flakes off the surface", "mm", _errors.Quantile(0.5),
                   _b.median, p)};
  }
  const ErrorSamples* Errors() const override { return &_errors; }

 private:
  SnowBounds _b;
  ErrorSamples _errors;
  long long _flakes = 0;
};

class FeetJudge : public FrameJudge {
 public:
  explicit FeetJudge(FeetBounds b) : _b(std::move(b)) {}
  void Look(const JudgedFrame& f) override {
    const DepthView view(f);
    for (int y = 0; y < view.Height(); y += 4)
      for (int x = 0; x < view.Width(); x += 4) {
        const auto truth = view.Truth(x, y);
        const auto feet = view.Point(x, y);
        if (!truth.hit || !feet || truth.normal.y < 0.9f) continue;  // walkable surfaces
        // The true ground under (or over) the feet, straight down from half a metre above.
        const auto ground = f.truth.Cast(*feet + Vec3(0, 0.5f, 0), Vec3(0, -1, 0));
        if (!ground.hit) continue;
        _errors.Add(truth.distance, 1000.0 * std::abs(feet->y - ground.point.y));
      }
  }
  std::vector<Score> Scores(const std::string& p) const override {
    return {Judged("median feet height off the true ground", "mm", _errors.Quantile(0.5), _b.median, p),
            Judged("feet within 3 cm of the true ground", "%", Percent(_errors.ShareAtMost(30.0)),
                   _b.within3cm, p)};
  }
  const ErrorSamples* Errors() const override { return &_errors; }

 private:
  FeetBounds _b;
  ErrorSamples _errors;
};

}  // namespace

std::unique_ptr<FrameJudge> MakeMeshJudge(MeshBounds b) {
  return std::make_unique<MeshJudge>(std::move(b));
}
std::unique_ptr<FrameJudge> MakeLaserJudge(LaserBounds b) {
  return std::make_unique<LaserJudge>(std::move(b));
}
std::unique_ptr<FrameJudge> MakeSnowJudge(SnowBounds b) {
  return std::make_unique<SnowJudge>(std::move(b));
}
std::unique_ptr<FrameJudge> MakeFeetJudge(FeetBounds b) {
  return std::make_unique<FeetJudge>(std::move(b));
}

}  // namespace kelvaron::evaluation
