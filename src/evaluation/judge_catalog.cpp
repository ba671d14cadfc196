// Which judge stands for which demo, and the bounds it is held to under each sensor profile.
// The bounds leave a little room beyond the worst of the four built-in worlds over seeds 1 to 3
// at 30 frames (`kelvaron evaluate --worlds room,corridor,tabletop,desk-scan --sensors
// ideal,phone --seeds 1-3`); ideal depth is smoothed, so
// even it errs at silhouettes. Raw depth under "ideal" keeps the raw sensor's own noise and
// more of its far points, where the phone's confidence drops them: its point cloud is the looser.
// Demos that read planes, not depth (object viewer, occlusion by planes), have only their scene's
// judge.
#include <algorithm>

#include "evaluation/depth_judges.hpp"
#include "evaluation/effect_scene_judges.hpp"
#include "evaluation/interaction_scene_judges.hpp"
#include "evaluation/placement_scene_judges.hpp"
#include "evaluation/scene_judges.hpp"

namespace kelvaron::evaluation {
namespace {

// Keys the two numbers by sensor profile name, ideal first: Limits(2, 25) allows 2 under "ideal"
// and 25 under "phone". Both arguments are plain doubles, so swapping them still compiles and
// silently exchanges the profiles' bounds. A further profile needs a key here and a number at each
// call.
std::map<std::string, double> Limits(double ideal, double phone) {
  return {{"ideal", ideal}, {"phone", phone}};
}

// Shared by the depth_map, fog and intro entries, and the starting point for mipmap_blur, so a
// number changed here moves the bar for all four. The values are matched to fields by position:
// the two AtMost pairs could trade places without a compile error, and the trailing 0.05 is the 5
// % that fog's description quotes.
DepthErrorBounds DepthMapBounds() {
  return {AtLeast(Limits(95, 75)), AtMost(Limits(2, 25)), AtMost(Limits(120, 450)),
          AtLeast(Limits(95, 85)), 0.05};
}

// One set of limits for the paint, point_lights, splats and sunbeam entries; loosening it for one
// demo loosens it for the other three. A demo needing its own limits should adjust a copy, as
// mipmap_blur does with the depth bounds.
NormalBounds NormalsBounds() {
  return {AtLeast(Limits(88, 45)), AtMost(Limits(8, 14)), AtLeast(Limits(70, 60))};
}

// Builds the whole table by value. Bounds sit inside lambdas, so each call of an entry's lambda
// makes a new judge with its own bounds, and nothing is constructed while the table is merely
// listed or searched.
std::vector<JudgeEntry> MakeCatalog() {
  // Some entries repeat the same literals instead of sharing a helper: avatar with avatar_path,
  // collider with shadows, mesh_wrap with stereo_photo. Editing one leaves its twin as it was, so
  // change both if they are meant to stay equal. The object_viewer and plane_occlusion entries
  // have {} where the others have a lambda; code that makes judges from the table must test for
  // that before calling.
  std::vector<JudgeEntry> c = {
      {"avatar", "feet height", "a walker's feet on depth over the true ground",
       [] { return MakeFeetJudge({AtMost(Limits(2, 12)), AtLeast(Limits(88, 80))}); },
       JudgeAvatarDemo},
      {"avatar_path", "feet height", "waypoints on depth over the true ground",
       [] { return MakeFeetJudge({AtMost(Limits(2, 12)), AtLeast(Limits(88, 80))}); },
       JudgeAvatarPathDemo},
      {"collider", "collision mesh", "the depth mesh collider's triangles against the true surface",
       [] { return MakeMeshJudge({AtMost(Limits(5, 35)), AtLeast(Limits(75, 65)), 4}); },
       JudgeColliderDemo},
      {"depth_map", "depth error", "the depth map's per-pixel depth against the true depth",
       [] { return MakeDepthErrorJudge(DepthMapBounds()); },
       JudgeDepthMapDemo},
      {"depth_of_field", "focus distance", "the focus distance at the view's centre",
       [] { return MakeFocusJudge({AtMost(Limits(5, 75)), AtMost(Limits(400, 2000)), AtLeast(Limits(80, 70))}); },
       JudgeDepthOfFieldDemo},
      {"fog", "fog depth", "the depth the fog thickens with, within 5 % of the truth",
       [] { return MakeDepthErrorJudge(DepthMapBounds()); },
       JudgeFogDemo},
      {"intro", "depth error", "the depth the intro's effects share",
       [] { return MakeDepthErrorJudge(DepthMapBounds()); },
       JudgeIntroDemo},
      {"laser", "bounce points", "a laser marched through depth and bounced off its normals",
       [] { return MakeLaserJudge({AtLeast(Limits(85, 33)), AtLeast(Limits(50, 38))}); },
       JudgeLaserDemo},
      {"measure", "lengths", "distances between depth points against the true ones",
       [] { return MakeMeasureJudge({AtMost(Limits(2, 30)), AtLeast(Limits(90, 70))}); },
       JudgeMeasureDemo},
      {"mesh_wrap", "wrap mesh", "the screen-space mesh against the true surface",
       [] { return MakeMeshJudge({AtMost(Limits(2, 30)), AtLeast(Limits(85, 70)), 2}); },
       JudgeMeshWrapDemo},
      {"mipmap_blur", "blur depth", "the depth the blur levels follow, within 10 % of the truth",
       [] {
         // DepthMapBounds returns by value, so the two changes below stay in this entry and leave
         // depth_map, fog and intro alone.
         DepthErrorBounds b = DepthMapBounds();
         b.relative = 0.10;
         // Doubling the tolerance to 10 % makes the test easier to pass, so the required share
         // goes up with it: 96 and 90 are higher than any minimum in DepthMapBounds for the same
         // profile.
         b.withinRelative = AtLeast(Limits(96, 90));
         return MakeDepthErrorJudge(b);
       },
       JudgeMipmapBlurDemo},
      {"occlusion", "hidden and shown", "virtual pixels hidden where the real surface is nearer",
       [] { return MakeOcclusionJudge({AtLeast(Limits(98, 70)), AtLeast(Limits(99, 90))}); },
       JudgeOcclusionDemo},
      {"paint", "paint on surfaces", "drops on depth points and their normals",
       [] { return MakeNormalJudge(NormalsBounds()); },
       JudgePaintDemo},
      {"placement", "sink share", "virtual points inside or in front of real things",
       [] { return MakeSinkJudge({AtLeast(Limits(95, 70)), AtLeast(Limits(95, 80))}); },
       JudgePlacementDemo},
      {"point_cloud", "point distance", "the raw point cloud against the true surface",
       [] { return MakePointCloudJudge({AtLeast(Limits(50, 97)), AtMost(Limits(20, 5))}); },
       JudgePointCloudDemo},
      {"point_lights", "relighting normals", "the normals the lights shade with",
       [] { return MakeNormalJudge(NormalsBounds()); },
       JudgePointLightsDemo},
      {"shadows", "shadow receiver", "the shadow-receiving depth mesh against the true surface",
       [] { return MakeMeshJudge({AtMost(Limits(5, 35)), AtLeast(Limits(75, 65)), 4}); },
       JudgeShadowsDemo},
      {"snow", "settled snow", "flakes settling where they pass behind depth",
       [] { return MakeSnowJudge({AtLeast(Limits(85, 75)), AtMost(Limits(10, 20))}); },
       JudgeSnowDemo},
      {"splats", "splat normals", "splats fitted to depth points and normals",
       [] { return MakeNormalJudge(NormalsBounds()); },
       JudgeSplatsDemo},
      {"stereo_photo", "photo mesh", "the frozen 3D photo's mesh against the true surface",
       [] { return MakeMeshJudge({AtMost(Limits(2, 30)), AtLeast(Limits(85, 70)), 2}); },
       JudgeStereoPhotoDemo},
      {"sunbeam", "relighting normals", "the normals the sun shades with",
       [] { return MakeNormalJudge(NormalsBounds()); },
       JudgeSunbeamDemo},
      {"object_viewer", "model on the plane", "the placed model's base against the true surface", {},
       JudgeObjectViewerDemo},
      {"plane_occlusion", "cut by the plane", "virtual pixels hidden under the plane the demo renders as depth", {},
       JudgePlaneOcclusionDemo},
      {"water", "water line", "pixels under the water level as truly",
       [] { return MakeWaterJudge({AtLeast(Limits(99, 95))}); },
       JudgeWaterDemo},
  };
  // Entries may be written in any order above, since the sort settles what callers see:
  // object_viewer, listed near the end, lands between mipmap_blur and occlusion. The sort isn't
  // stable, so demo names have to stay unique for the order to be defined.
  std::sort(c.begin(), c.end(), [](const auto& a, const auto& b) { return a.demo < b.demo; });
  return c;
}

}  // namespace

const std::vector<JudgeEntry>& Judges() {
  // Built on the first call and kept until the program ends; C++ makes this initialisation safe
  // across threads. As the vector is const and never resized, references and pointers to its
  // entries stay valid.
  static const std::vector<JudgeEntry> catalog = MakeCatalog();
  return catalog;
}

// Looks for an exact, case-sensitive match by walking the table, which is short enough not to need
// an index. The result points into the static catalog, so the caller must not delete it, and an
// unknown name gives null, which must be checked.
const JudgeEntry* FindJudge(const std::string& demo) {
  // The loop variable has to be a reference: the address of a by-value copy would dangle once
  // returned.
  for (const JudgeEntry& e : Judges())
    if (e.demo == demo) return &e;
  return nullptr;
}

}  // namespace kelvaron::evaluation
