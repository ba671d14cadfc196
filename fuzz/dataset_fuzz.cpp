// Dataset recordings (MP4 with the camera, depth and record tracks): opened from memory and read
// frame by frame with their images decoded.
#include "backends/vimbra/dataset_reader.hpp"
#include "fuzz_support.hpp"

using namespace kelvaron;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto reader = vimbra::DatasetReader::OpenBytes(std::vector<std::uint8_t>(data, data + size),
                                                 "fuzz.mp4", vimbra::DatasetReaderOptions{});
  if (!reader) return 0;
  vimbra::DatasetFrame frame;
  for (int i = 0; i < 16; ++i)
    if ((*reader)->Read(frame) != vimbra::DatasetReader::Next::Frame) break;
  return 0;
}
