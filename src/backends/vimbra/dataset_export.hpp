#pragma once
// Writes a dataset's frames out in layouts other tools read, into a new (or empty) folder.
//
// TUM RGB-D (`ExportFormat::Tum`), which `import-tum` reads back:
//   rgb/T.png          the camera image, 8-bit RGB, at its own size
//   depth/T.png        each raw depth image, 16-bit at 5000 per metre (0 = none), taken to the
//                      camera image's size (each colour pixel gets the depth pixel nearest its
//                      ray), named by its own timestamp; datasets without raw depth give their
//                      smoothed depth at the frame's time
//   associations.txt   each frame's colour image with the raw depth image it had (frames before
//                      the first raw image are listed in rgb.txt only)
//   rgb.txt depth.txt  "timestamp filename" lists
//   groundtruth.txt    "timestamp tx ty tz qx qy qz qw", T_world_camera in TUM's frames
//                      (tum_frame.hpp) at every image's time: the dataset's sensor poses
//   camera.json        the camera image's pixel intrinsics {"fx", "fy", "cx", "cy", "width",
//                      "height", "distortion"}, which import-tum reads from the folder
//   accelerometer.txt  "timestamp ax ay az" (m/s^2) of the inertial sensor when the dataset has
//                      one, in the axes of TUM's Kinect accelerometer: x left, y up, z forward
// Times are the dataset's, in seconds with six decimals (the simulator's clock starts at 1 s).
// Poses that were not tracked (dataset_frame.hpp) are exported all the same, with a note.
//
// Open3D's RGB-D layout (`ExportFormat::Open3d`), frames numbered from 000000:
//   color/N.png            the camera image resampled to the depth image's size (the mean of
//                          the colour pixels under each depth pixel), 8-bit RGB
//   depth/N.png            the smoothed depth, 16-bit millimetres (depth scale 1000, 0 = none)
//   camera_intrinsic.json  {"width", "height", "intrinsic_matrix": column-major 3 x 3} of the
//                          depth image's pixel intrinsics, which hold for both images
//   trajectory.log         per frame "N N+1 count" and the 4 x 4 camera-to-world matrix, camera
//                          frame x right, y down, z forward, world TUM's (z up)
//
// Fails when the folder exists and is not empty (nothing there is replaced), on a dataset that
// does not read, and on a write that fails; what was written stays for inspection.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace kelvaron::vimbra {

enum class ExportFormat { Tum, Open3d };

struct DatasetExportOptions {
  ExportFormat format = ExportFormat::Tum;
  std::function<void(std::int64_t done, std::int64_t total)> progress;  // after each frame
};

struct DatasetExportSummary {
  std::int64_t frames = 0;
  std::int64_t depthImages = 0;
  std::vector<std::string> notes;  // what a user should know about the export, one line each
};

// "tum" or "open3d"; fails for other names.
Result<ExportFormat> ParseExportFormat(const std::string& name);

Result<DatasetExportSummary> ExportDataset(const std::string& datasetPath, const std::string& folder,
                                           const DatasetExportOptions& options);

}  // namespace kelvaron::vimbra
