#pragma once
// Scores a rendered depth mesh against the world's true depth: the mesh drawn with the depth-mesh
// shader's test look (eye depth coded in red and green as 500ths of a metre, blue full) over a
// black screen; every pixel it covers away from true depth edges is compared with the true depth
// the camera sees there.
#include <memory>

#include "backends/vimbra/vimbra_frame.hpp"
#include "core/image.hpp"
#include "evaluation/ar_scene.hpp"

namespace kelvaron {
class Material;
}

namespace kelvaron::evaluation {

// A material of the depth-mesh shader that draws coded eye depth (its test look).
std::shared_ptr<Material> DepthCodeMaterial();

struct DepthMeshTally {
  int covered = 0;    // pixels the mesh drew, away from depth edges, with true depth
  int within = 0;     // of those, within the tolerance of the true depth
  int uncovered = 0;  // pixels with true depth, away from edges, that the mesh left empty
};

// `image`: the screen, top row first; `tolerance`: a share of the true depth; every `stride`-th
// pixel in both directions, 4 pixels in from the border, with true depth from 0.2 to 7.5 m.
DepthMeshTally TallyDepthMesh(const Image8& image, const vimbra::VimbraFrame& frame, float tolerance,
                              int stride = 3);

// Draws the scene's next frame over black without the camera background (the meshes drawn with
// DepthCodeMaterial) and tallies it against the scene's current frame.
DepthMeshTally JudgeDepthMeshView(ArScene& scene, float tolerance, int stride = 3);

}  // namespace kelvaron::evaluation
