#pragma once
// The MP4 box structure of a dataset file checked against the file's size before the demuxer
// sees it. The demuxer allocates whatever its tables' entry counts claim (the sample tables, the
// fragments' sample runs, the metadata keys), so a 20 KB file could make it ask for gigabytes:
// here each table's entries must fit in its box, and each box in its parent.
//
// A file cut off at any byte stays readable up to the cut: a top-level box other than the media
// data that runs past the end of the file (a fragment's header cut short) is left out, and the
// length returned is where it starts; the demuxer then reads the file up to there.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "core/result.hpp"

namespace kelvaron::vimbra {

// Reads `size` bytes at `offset`; false when they are not all there.
using ReadAt = std::function<bool(std::int64_t offset, void* data, std::size_t size)>;

// How many bytes of the file the demuxer may read, or what is wrong ("box \"trun\" at byte
// 2480 claims 100000000 entries of 8 bytes in 40 bytes").
Result<std::int64_t> CheckDatasetBoxes(const ReadAt& read, std::int64_t fileSize);

}  // namespace kelvaron::vimbra
