#pragma once
// Reading whole input files for loaders. Only regular files are read: a directory, a FIFO or a
// device (`/dev/zero`) is refused before anything is read from it, and so is a file larger than
// the caller's limit, so no input can block a loader or make it read without end. Messages name
// the file: "path: not a regular file", "path: larger than 64 MiB", "path: cannot open (reason)".
#include <cstddef>
#include <filesystem>
#include <string>

#include "core/result.hpp"

namespace kelvaron {

inline constexpr std::size_t kMaxInputFileBytes = std::size_t(256) << 20;

// The bytes of a regular file of at most `maxBytes`.
Result<std::string> ReadRegularFile(const std::filesystem::path& path,
                                    std::size_t maxBytes = kMaxInputFileBytes);

// A descriptor of `path` open for reading, for readers that stream a file rather than read it
// whole; refused as ReadRegularFile refuses (never blocks on a FIFO). The caller closes it.
Result<int> OpenRegularFile(const std::filesystem::path& path);

// True when `path` names a regular file (after following links); never blocks.
bool IsRegularFile(const std::filesystem::path& path);

// For writers: succeeds when nothing is at `path` or a regular file is (which the writer may
// replace); a folder, device, FIFO or socket there (links followed) is refused, so that no output
// is ever renamed over or written into one: "path: exists and is not a regular file (a device)".
Result<void> CheckOutputFile(const std::filesystem::path& path);

// A name that stays inside the folder it is joined to: not empty, not "." or "..", and without
// a path separator (or a NUL byte), so neither an absolute path nor "../x".
bool IsPlainFileName(const std::string& name);

}  // namespace kelvaron
