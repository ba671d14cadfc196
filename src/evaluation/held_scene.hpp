#pragma once
// A headless AR scene on an evaluation cell's world, with its sensor profile and seed, whose camera
// is held still where the world's camera path is halfway along (as the frame judges' runs go, at 30
// frames a second), and the ways the rendered judges move it from there: turned to look at a true
// surface point, and run for frames with the runtime and the engine stepping together.
#include <memory>
#include <functional>
#include <optional>

#include "core/result.hpp"
#include "evaluation/ar_scene.hpp"
#include "evaluation/evaluation_cell.hpp"

namespace kelvaron::evaluation {

// The portrait phone screen the rendered judges draw on.
inline constexpr Vec2i kJudgedScreen{270, 585};

// The frames at kJudgedFrameTime that take a runtime on `world` halfway along its camera path (2
// without a path).
int FramesToHalfway(const vimbra::World& world);

// The scene held halfway along the path for two frames more, so that depth that lags the pose by a
// frame sees the view judged; fails when no GL context or world is there.
Result<std::unique_ptr<ArScene>> SceneHalfway(const EvaluationCell& cell);

// Runs `frames` frames of the runtime and the engine together, the camera held where it is.
void StepHeld(ArScene& scene, int frames);

// Turns the held camera, where it stands, to look at `target` (kept upright).
void AimAt(ArScene& scene, const Vec3& target);

// The true surface point facing up (a floor, a table top: its normal within 25 degrees of up)
// within `reach` metres of the camera, on a 9 x 9 grid of the screen from 10 % to 90 %, away from
// the surface's edges (the points 5 % of the screen to each side face up at the same height within
// 1 cm) and, with `keep`, where keep(screen uv, sample) holds, chosen by `better(candidate, best)`;
// none when the view shows no such surface.
using SurfaceOrder = std::function<bool(const vimbra::SurfaceSample&, const vimbra::SurfaceSample&)>;
std::optional<vimbra::SurfaceSample> UpwardSurface(
    const vimbra::VimbraFrame& frame, float reach, const SurfaceOrder& better,
    const std::function<bool(Vec2, const vimbra::SurfaceSample&)>& keep = {});

// 100 * part / whole; not a number when whole is 0 (a judge that saw nothing fails its bound).
double Percent(long long part, long long whole);

}  // namespace kelvaron::evaluation
