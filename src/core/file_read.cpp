/*
 * Opens and reads regular files for loaders, and checks paths and names for code that writes
 * files. ReadRegularFile gets its descriptor from OpenRegularFile, which has already refused other
 * file types, then checks the size and reads to the end. Failures come back as a Result whose
 * message starts with the path.
 */
#include "core/file_read.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kelvaron {
namespace {

// Whole multiples of 1 MiB are shortened: 67108864 gives "64 MiB", while 1572864 (one and a half)
// stays "1572864 bytes".
std::string SizeText(std::size_t bytes) {
  if (bytes >= (std::size_t(1) << 20) && bytes % (std::size_t(1) << 20) == 0)
    return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

const char* FileKind(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a file";
}

}  // namespace

Result<void> CheckOutputFile(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
  return Fail(path.string() + ": exists and is not a regular file (" + FileKind(st.st_mode) + ")");
}

// The explicit length 3 keeps the NUL in the search set; without it the string would end after the
// backslash.
bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

bool IsRegularFile(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

Result<int> OpenRegularFile(const std::filesystem::path& path) {
  // Opened without blocking so that a FIFO cannot hang the open itself; the type is then
  // checked on the open descriptor, so the file cannot change between the check and the read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Fail(path.string() + ": cannot open (" + std::strerror(errno) + ")");
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    // Saved first, because close() may overwrite errno before the message is built.
    const int error = errno;
    ::close(fd);
    return Fail(path.string() + ": cannot read (" + std::strerror(error) + ")");
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return Fail(path.string() + ": not a regular file");
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

Result<std::string> ReadRegularFile(const std::filesystem::path& path, std::size_t maxBytes) {
  auto opened = OpenRegularFile(path);
  if (!opened) return Fail(opened.Error());
  const int fd = *opened;
  // Closes the descriptor on each return below, the failing ones included.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0)
    return Fail(path.string() + ": cannot read (" + std::strerror(errno) + ")");
  // Refuses a large file before memory is reserved for it. The size can still change, so the loop
  // checks again.
  if (static_cast<unsigned long long>(st.st_size) > maxBytes)
    return Fail(path.string() + ": larger than " + SizeText(maxBytes));
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      // A signal interrupted the read before it got any data, so it is simply tried again.
      if (errno == EINTR) continue;
      return Fail(path.string() + ": cannot read (" + std::strerror(errno) + ")");
    }
    if (n == 0) break;
    if (bytes.size() + std::size_t(n) > maxBytes)  // the file grew while being read
      return Fail(path.string() + ": larger than " + SizeText(maxBytes));
    bytes.append(buffer, std::size_t(n));
  }
  return bytes;
}

}  // namespace kelvaron
