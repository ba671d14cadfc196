#include "depth_judges.hpp"

#include <algorithm>
#include <cmath>

#include "backends/vimbra/view_geometry.hpp"

namespace kelvaron::app {
namespace {

std::vector<DepthJudgeEntry>& Registry() {
  static std::vector<DepthJudgeEntry> judges;
  return judges;
}

// Depth pixels back-projected with the frame's reported pose and intrinsics, as the depth hub
// does, against the true surface along the same pixel: what every demo that places things on
// depth relies on.
class ReprojectionJudge : public DepthJudge {
 public:
  void Look(const vimbra::VimbraFrame& frame) override {
    auto depth = frame.Depth();
    if (!depth) return;
    const CameraIntrinsics k = frame.DepthIntrinsics();
    const Pose pose = frame.SensorPose();
    for (int y = 0; y < depth->height; y += 2)
      for (int x = 0; x < depth->width; x += 2) {
        const vimbra::SurfaceSample truth = frame.TrueSurfaceAtDepthPixel(x, y);
        if (!truth.hit) continue;
        ++pixels_;
        const std::uint16_t mm = depth->millimetres[std::size_t(y * depth->width + x)];
        if (mm == 0) continue;
        const Vec3 p = pose.TransformPoint(vimbra::ImagePixelRay(k, Vec2(float(x), float(y))) *
                                           (float(mm) / 1000.0f));
        errors_.push_back(glm::distance(p, truth.point));
      }
  }
  std::vector<JudgeScore> Scores() const override {
    std::vector<float> e = errors_;
    if (e.empty()) return {{"pixels with depth", 0.0, "%"}};
    std::sort(e.begin(), e.end());
    const auto within = [&](float m) {
      return double(std::upper_bound(e.begin(), e.end(), m) - e.begin()) / double(pixels_);
    };
    return {{"pixels with depth", double(e.size()) / double(pixels_), "%"},
            {"within 2 cm of the true surface", within(0.02f), "%"},
            {"within 5 cm of the true surface", within(0.05f), "%"},
            {"median error", e[e.size() / 2], "m"},
            {"95th percentile error", e[e.size() * 95 / 100], "m"}};
  }

 private:
  std::vector<float> errors_;
  long long pixels_ = 0;
};

// The occlusion effect hides a virtual pixel where the depth map is nearer than it. Virtual
// surfaces at several distances in front of every depth pixel: truly hidden ones should be
// hidden, truly visible ones shown (no depth shows the virtual pixel).
class OcclusionJudge : public DepthJudge {
 public:
  void Look(const vimbra::VimbraFrame& frame) override {
    auto depth = frame.Depth();
    if (!depth) return;
    for (int y = 0; y < depth->height; y += 2)
      for (int x = 0; x < depth->width; x += 2) {
        const vimbra::SurfaceSample truth = frame.TrueSurfaceAtDepthPixel(x, y);
        const std::uint16_t mm = depth->millimetres[std::size_t(y * depth->width + x)];
        for (float virtualDepth : {0.75f, 1.5f, 2.25f, 3.0f}) {
          const bool hidden = truth.hit && truth.depth < virtualDepth;
          const bool hides = mm > 0 && float(mm) / 1000.0f < virtualDepth;
          if (hidden) ++behind_, hiddenRight_ += hides;
          else ++front_, shownRight_ += !hides;
        }
      }
  }
  std::vector<JudgeScore> Scores() const override {
    return {{"hidden within 3 m", behind_ ? double(hiddenRight_) / double(behind_) : 0.0, "%"},
            {"shown within 3 m", front_ ? double(shownRight_) / double(front_) : 0.0, "%"}};
  }

 private:
  long long behind_ = 0, front_ = 0, hiddenRight_ = 0, shownRight_ = 0;
};

const bool kReprojection = RegisterDepthJudge(
    {"reprojection", "all", [] { return std::make_unique<ReprojectionJudge>(); }});
const bool kOcclusion = RegisterDepthJudge(
    {"occlusion", "occlusion", [] { return std::make_unique<OcclusionJudge>(); }});

}  // namespace

bool RegisterDepthJudge(DepthJudgeEntry entry) {
  Registry().push_back(std::move(entry));
  return true;
}

const std::vector<DepthJudgeEntry>& DepthJudges() {
  return Registry();
}

}  // namespace kelvaron::app
