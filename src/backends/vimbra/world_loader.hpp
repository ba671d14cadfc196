#pragma once
// Reads worlds from JSON files (assets/worlds/*.json).
//
// File format (every key optional unless noted; colours are display (sRGB) colours 0..1, turned
// into linear albedo here; angles in degrees; lengths in metres):
//   {
//     "name": "room",
//     "ambient": [r, g, b], "background": [r, g, b],
//     "materials": { "<name>": { "color": [r, g, b], "color2": [r, g, b],
//                     "pattern": "solid" | "checker" | "stripes" | "noise" | "wood",
//                     "scale": period, "amount": 0..1, "specular": 0..1, "shininess": n,
//                     "texture": "file.png", "textureScale": metres per repeat } },
//     "surfaces": [ { "name": "table top", "type": "box" | "plane" | "sphere" | "cylinder" |
//                     "mesh" | "group", (required)
//                     "position": [x, y, z], "rotation": [x, y, z] (Euler) or
//                     "lookAt": [x, y, z] (+Z towards the point) with "up": [x, y, z],
//                     "material": "<name>",
//                     box: "size": [x, y, z]; plane: "size": [x, z]; sphere: "radius";
//                     cylinder: "radius", "height"; mesh: "vertices": [[x, y, z], ...],
//                     "triangles": [[i, j, k], ...], "scale": s; or a mesh file:
//                     "file": "meshes/desk.ply" (PLY, OBJ, glTF, ...; vertex colours become the
//                     surface's colour), "frame": "y-up" (default) | "tum" | "engine", "scale": s;
//                     group: "surfaces": [...] placed relative to the group } ],
//     "lights": [ { "type": "point", "position": [...], "color": [...], "intensity": i,
//                   "range": r } | { "type": "directional", "direction": [...], ... } ],
//     "cameraPath": { "loop": true, "keyframes": [ { "time": s, "position": [...],
//                     "rotation": [...] | "lookAt": [...] | "tumPose": [tx, ty, tz, qx, qy, qz,
//                     qw] (a recorded pose in a TUM world frame, tum_frame.hpp) }, ... ] }
//                     (required, not empty),
//     "sensor": "phone"   (a sensor profile by name or file, sensor_profile_loader.hpp: the
//                          world's choice, which a run's own choice overrides),
//     "credit": "..."     (attribution the world's data asks for: written as CREDITS.txt
//                          beside a run's or tour's outputs, and into its recordings)
//   }
// A texture or mesh path is relative to the world file's folder, else to the asset root. Unknown keys are
// errors, so that a misspelt setting does not go unnoticed.
//
// Failures name the file and the place: "room.json: /surfaces/3/size (surface \"table\"): ...",
// with the place as a JSON pointer.
#include <filesystem>
#include <string>

#include "backends/vimbra/world.hpp"
#include "core/result.hpp"

namespace kelvaron::vimbra {

// The asset root: $KELVARON_ASSETS when set, else the source tree's assets folder.
std::filesystem::path AssetRoot();

// A world by name ("room" -> <asset root>/worlds/room.json) or by file path.
Result<World> LoadWorld(const std::string& nameOrPath);
Result<World> LoadWorldFile(const std::filesystem::path& path);
// Parses world JSON text; `sourceName` names it in messages, `baseDir` resolves texture paths.
Result<World> ParseWorld(const std::string& text, const std::string& sourceName,
                         const std::filesystem::path& baseDir = {});

}  // namespace kelvaron::vimbra
