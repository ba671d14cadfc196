// Input files: only regular files within a size limit are read; nothing blocks or reads forever.
#include "core/file_read.hpp"

#include "core/image.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace kelvaron {
namespace {

// Reads with a limit of 1000 bytes: the file of 2000 is refused and the one of 5 is read whole.
// The symbolic link is accepted because its target is a regular file. In the table an empty error
// means that the read must succeed.
TEST(FileRead, OnlyRegularFilesWithinTheLimitAreRead) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("kelvaron-file-read-" + std::to_string(::getpid()));
  fs::create_directories(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::ofstream(dir / "small") << "hello";
  std::ofstream(dir / "big") << std::string(2000, 'x');
  fs::create_symlink(dir / "small", dir / "link");
  const struct {
    fs::path path;
    std::string error;  // empty: read
  } cases[] = {
      {dir / "small", ""},
      {dir / "link", ""},
      {dir / "folder", (dir / "folder").string() + ": not a regular file"},
      {dir / "fifo", (dir / "fifo").string() + ": not a regular file"},
      {"/dev/zero", "/dev/zero: not a regular file"},
      {dir / "big", (dir / "big").string() + ": larger than 1000 bytes"},
      {dir / "none", (dir / "none").string() + ": cannot open (No such file or directory)"},
  };
  for (const auto& c : cases) {
    auto read = ReadRegularFile(c.path, 1000);
    EXPECT_EQ(read.Ok(), c.error.empty()) << c.path;
    if (read) EXPECT_EQ(*read, "hello");
    else EXPECT_EQ(read.Error(), c.error);
  }
  // Images are read the same way.
  for (const fs::path& p : {fs::path("/dev/zero"), dir / "fifo"}) {
    // Neither path holds a PNG, yet the message is about the kind of file, so that check comes
    // before any decoding.
    auto image = ReadPng8(p.string());
    ASSERT_FALSE(image);
    EXPECT_EQ(image.Error(), p.string() + ": not a regular file");
  }
  fs::remove_all(dir);
}

// Dots are refused only as the whole names "." and "..", so "..x" passes. Both slash styles are
// refused on every platform.
TEST(FileRead, PlainFileNamesStayInTheirFolder) {
  for (const char* ok : {"after", "a.png", "..x", "x..", "shot 1"}) EXPECT_TRUE(IsPlainFileName(ok)) << ok;
  for (const char* bad : {"", ".", "..", "../x", "/tmp/x", "a/b", "a\\b"}) EXPECT_FALSE(IsPlainFileName(bad)) << bad;
  // The explicit length keeps the embedded zero; built from the bare literal, the string would end
  // after "a".
  EXPECT_FALSE(IsPlainFileName(std::string("a\0b", 3)));
}

}  // namespace
}  // namespace kelvaron
