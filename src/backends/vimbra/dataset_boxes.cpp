/*
 * Walks the box tree of an MP4 file through a read callback and compares the entry counts of the
 * tables it knows with the bytes there to hold them. `File` takes the top-level boxes in order;
 * `Contents` sends a box down into `Children` or on to `Table`, and `Children` calls `Contents`
 * again for what it finds. One box counter is shared by the whole walk. The first table that does
 * not fit ends it with an error; otherwise the result is a length to read.
 */
#include "backends/vimbra/dataset_boxes.hpp"

#include <bit>
#include <cstring>
#include <string>

namespace kelvaron::vimbra {
namespace {

// The demuxer itself descends no deeper than about ten boxes.
constexpr int kMaxDepth = 12;
// Counted over all levels of one walk, so nesting does not reset it; 8 MB of empty 8-byte boxes
// would reach it.
constexpr std::int64_t kMaxBoxes = 1'000'000;

std::uint32_t Be32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

bool Is(const char* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

// Boxes whose payload is child boxes from its first byte. "meta" is not here because its children
// may start four bytes later; `Contents` finds out which.
bool IsContainer(const char* t) {
  for (const char* c : {"moov", "trak", "mdia", "minf", "stbl", "mvex", "moof", "traf", "udta",
                        "dinf", "edts", "mfra", "ilst"})
    if (Is(t, c)) return true;
  return false;
}

class Walker {
 public:
  Walker(const ReadAt& read, std::int64_t fileSize) : _read(read), _fileSize(fileSize) {}

  Result<std::int64_t> File() {
    std::int64_t at = 0;
    while (at + 8 <= _fileSize) {
      if (++_boxes > kMaxBoxes) return Fail("more than " + std::to_string(kMaxBoxes) + " MP4 boxes");
      Box box;
      // A header that cannot be read, or whose size is smaller than itself, ends the walk without
      // an error, and the whole file size is returned.
      if (!Header(at, _fileSize, box)) break;
      if (box.end > _fileSize) {
        // Cut off: the media data keeps whatever samples are whole; any other box goes.
        return Is(box.type, "mdat") ? _fileSize : at;
      }
      if (auto ok = Contents(box, 0); !ok) return Fail(ok.Error());
      at = box.end;
    }
    return _fileSize;
  }

 private:
  struct Box {
    char type[5] = {};
    std::int64_t start = 0, payload = 0, end = 0;
  };

  // The box at `at`, its end as claimed (a child's clamped to its parent's `limit`, as the
  // demuxer clamps it); false when there is no whole header.
  bool Header(std::int64_t at, std::int64_t limit, Box& box) {
    std::uint8_t h[16];
    if (at + 8 > limit || !_read(at, h, 8)) return false;
    std::memcpy(box.type, h + 4, 4);
    box.start = at;
    std::uint64_t size = Be32(h);
    box.payload = at + 8;
    if (size == 1) {
      if (at + 16 > limit || !_read(at + 8, h + 8, 8)) return false;
      size = std::uint64_t(Be32(h + 8)) << 32 | Be32(h + 12);
      box.payload = at + 16;
    } else if (size == 0) {
      size = std::uint64_t(limit - at);
    }
    // Also keeps the loops moving: a box accepted here ends at least 8 bytes past `at`, so a
    // claimed size of 4 cannot hold them in place.
    if (size < std::uint64_t(box.payload - at)) return false;  // the demuxer stops there too
    // A 64-bit size can exceed what `at` plus a signed offset can hold. It saturates, so `File`
    // sees a box past the end and `Children` clamps it to the parent.
    box.end = size > std::uint64_t(INT64_MAX - at) ? INT64_MAX : at + std::int64_t(size);
    return true;
  }

  Result<void> Children(std::int64_t begin, std::int64_t end, int depth) {
    if (depth > kMaxDepth) return {};
    for (std::int64_t at = begin; at + 8 <= end;) {
      if (++_boxes > kMaxBoxes) return Fail("more than " + std::to_string(kMaxBoxes) + " MP4 boxes");
      Box box;
      if (!Header(at, end, box)) break;
      box.end = std::min(box.end, end);
      if (auto ok = Contents(box, depth); !ok) return ok;
      at = box.end;
    }
    return {};
  }

  Result<void> Contents(const Box& box, int depth) {
    if (IsContainer(box.type)) return Children(box.payload, box.end, depth + 1);
    if (Is(box.type, "meta")) {
      // With or without a version word before its handler box, as writers differ.
      for (std::int64_t skip : {0, 4}) {
        std::uint8_t h[8];
        if (box.payload + skip + 8 <= box.end && _read(box.payload + skip, h, 8) &&
            std::memcmp(h + 4, "hdlr", 4) == 0)
          return Children(box.payload + skip, box.end, depth + 1);
      }
      return {};
    }
    return Table(box);
  }

  // A table's entries against the bytes of its box (or, for samples it only counts, of the file).
  Result<void> Table(const Box& box) {
    // Zero-filled, so fields past a short payload read as 0. The furthest count, in "saiz" at 13,
    // ends at byte 17, within the 24.
    std::uint8_t p[24] = {};
    const std::int64_t payload = box.end - box.payload;
    if (!_read(box.payload, p, std::size_t(std::min<std::int64_t>(payload, sizeof p)))) return {};
    const std::uint32_t flags = Be32(p) & 0xFFFFFF;
    const int version = p[0];
    std::int64_t countAt = 4;
    double entryBytes = 0;
    double room = 0;  // set for tables whose entries take no room in the box
    const char* t = box.type;
    if (Is(t, "stts") || Is(t, "ctts") || Is(t, "co64") || Is(t, "stsd") || Is(t, "dref") || Is(t, "keys")) {
      entryBytes = 8;
    } else if (Is(t, "stco") || Is(t, "stss") || Is(t, "stps")) {
      entryBytes = 4;
    } else if (Is(t, "stsc")) {
      entryBytes = 12;
    } else if (Is(t, "elst")) {
      entryBytes = version == 1 ? 20 : 12;
    } else if (Is(t, "sbgp")) {
      countAt = version == 1 ? 12 : 8;
      entryBytes = 8;
    } else if (Is(t, "stsz")) {
      countAt = 8;
      // With one size for all samples there are no entries, so the samples themselves must fit in
      // the file: at 1000 bytes each, a 20,000-byte file holds 20.
      const std::uint32_t sampleSize = Be32(p + 4);
      entryBytes = sampleSize == 0 ? 4 : 0;
      room = double(sampleSize);
    } else if (Is(t, "stz2")) {
      countAt = 8;
      // The field size is in bits: 4 gives half a byte per entry.
      entryBytes = double(p[7]) / 8.0;
      if (entryBytes == 0) room = 1;
    } else if (Is(t, "trun")) {
      countAt = 4;
      // Flag bits 0x100 to 0x800 each add a 4-byte field per sample: flags 0x301 give 8 bytes.
      // With none set, a sample is counted as one byte of the file.
      entryBytes = 4.0 * std::popcount(flags & 0xF00u);
      if (entryBytes == 0) room = 1;
    } else if (Is(t, "tfra")) {
      countAt = 12;
      const std::uint32_t sizes = Be32(p + 8);
      // Two numbers of 4 bytes (8 in version 1), then three whose lengths are stored less one in
      // two bits each, hence the + 3. Version 0 with `sizes` 0 gives 11 bytes.
      entryBytes = (version == 1 ? 16 : 8) + double(((sizes >> 4) & 3) + ((sizes >> 2) & 3) + (sizes & 3) + 3);
    } else if (Is(t, "saiz")) {
      countAt = (flags & 1) ? 13 : 5;
      entryBytes = p[countAt - 1] == 0 ? 1 : 0;
      room = 1;
    } else if (Is(t, "saio")) {
      countAt = (flags & 1) ? 12 : 4;
      entryBytes = version == 1 ? 8 : 4;
    } else {
      return {};
    }
    if (payload < countAt + 4) return {};
    const double count = Be32(p + countAt);
    const double held = double(payload - countAt - 4);
    // In doubles because a count times a sample size can near 2^64, past a signed 64-bit integer.
    // An "stts" payload of 24 bytes leaves 16 after the count, so 2 entries fit and 3 fail.
    const bool fits = entryBytes > 0 ? count * entryBytes <= held : count * room <= double(_fileSize);
    if (fits) return {};
    return Fail("box \"" + std::string(t) + "\" at byte " + std::to_string(box.start) + " claims " +
                std::to_string(std::uint64_t(count)) + " entries, more than " +
                (entryBytes > 0 ? "its " + std::to_string(std::int64_t(held)) + " bytes hold"
                                : "the file's " + std::to_string(_fileSize) + " bytes hold"));
  }

  // Held by reference: the callback must outlive the walker, as it does in `CheckDatasetBoxes`,
  // which uses the walker within one expression.
  const ReadAt& _read;
  std::int64_t _fileSize;
  std::int64_t _boxes = 0;
};

}  // namespace

Result<std::int64_t> CheckDatasetBoxes(const ReadAt& read, std::int64_t fileSize) {
  return Walker(read, fileSize).File();
}

}  // namespace kelvaron::vimbra
