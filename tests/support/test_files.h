// Small file helpers the tests share: whole files read and written, a text split into its lines, a
// directory's names and listings, the shared sample listings tried where they lie, a fresh
// directory that removes itself (and a test that runs in one), the check before a test uses a
// device, glibc's iconv as an oracle for single bytes, and what a command prints.
#pragma once

#include <iconv.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

namespace support {

// The whole file; empty when it cannot be opened (tests compare a missing file with "").
inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  out.close();
  EXPECT_TRUE(out) << "cannot write " << path;
}

// What the shell command prints on standard output; it must succeed.
inline std::string commandOutput(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr) << command;
  if (!pipe) return "";
  std::string out;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << command;
  return out;
}

// The lines of `text`, each ended by `end` ("\n", "\r\n"); a last line without one counts too.
inline std::vector<std::string> splitLines(const std::string& text, const std::string& end) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t at; (at = text.find(end, start)) != std::string::npos; start = at + end.size())
    lines.push_back(text.substr(start, at - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// The names in a directory, without "." and ".."; none when it cannot be read.
inline std::set<std::string> directoryEntries(const std::filesystem::path& dir) {
  std::set<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    names.insert(it->path().filename().string());
  return names;
}

// The listings (".APP" files) of a folder, in the order of their names.
inline std::vector<std::filesystem::path> listingsIn(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> listings;
  for (const std::string& name : directoryEntries(dir))
    if (name.size() > 4 && name.ends_with(".APP")) listings.push_back(dir / name);
  return listings;
}

// Runs `check` on each of the shared sample listings in `dir`, listings as users keep them from
// public collections. They lie beside the project only in its own workplace, not in a clone of it:
// there the test is skipped, and says why.
inline void checkSharedSamples(const std::filesystem::path& dir,
                               const std::function<void(const std::filesystem::path&)>& check) {
  if (!std::filesystem::is_directory(dir))
    GTEST_SKIP() << "no extra sample listings at " << dir.string()
                 << "; the project's own are tried";
  const std::vector<std::filesystem::path> listings = listingsIn(dir);
  ASSERT_FALSE(listings.empty()) << dir.string();
  for (const std::filesystem::path& file : listings) check(file);
}

// Whether the path names a character device (/dev/full, /dev/zero). A test checks this before it
// uses one, and opens it without O_CREAT: nothing a test does may put a file in a device's place.
inline ::testing::AssertionResult isCharacterDevice(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0)
    return ::testing::AssertionFailure() << path << " is missing: the test needs that device";
  if (!S_ISCHR(st.st_mode))
    return ::testing::AssertionFailure() << path << " is not a character device: the test "
                                         << "refuses to use it";
  return ::testing::AssertionSuccess();
}

// A fresh directory under the test's temporary folder, removed with all it holds when the object
// goes. Tests make folders read-only, so every folder is made writable again before the removal.
class TempDir {
 public:
  explicit TempDir(std::string_view prefix) { create(prefix); }
  ~TempDir() {
    if (path_.empty()) return;
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    // A folder is opened up before the iterator goes into it.
    for (fs::recursive_directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec))
      if (it->symlink_status(ec).type() == fs::file_type::directory)
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
    EXPECT_FALSE(ec) << "cannot remove " << path_ << ": " << ec.message();
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  void create(std::string_view prefix) {
    std::string pattern = ::testing::TempDir();
    if (pattern.empty()) pattern = "/tmp/";
    if (pattern.back() != '/') pattern += '/';
    pattern.append(prefix).append(".XXXXXX");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << "mkdtemp " << pattern << ": " << errno;
    path_ = pattern;
  }

  std::filesystem::path path_;
};

// A test that runs in a fresh directory (named after `prefix`), the current one while it runs.
class InFreshDirectory : public ::testing::Test {
 protected:
  explicit InFreshDirectory(std::string_view prefix) : tempDir_(prefix) {}
  void SetUp() override {
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override { std::filesystem::current_path(old_); }

  TempDir tempDir_;                             // the directory, removed after the test
  std::filesystem::path dir_ = tempDir_.path();
  std::filesystem::path old_;                   // the current directory before the test
};

// What glibc's converter for `charset` makes of one byte, in UTF-8: an oracle independent of our
// own tables. Empty when the character set has nothing for the byte.
inline std::string decodeByte(const char* charset, char byte) {
  iconv_t converter = iconv_open("UTF-8", charset);
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "iconv_open " << charset << ": " << errno;
    return {};
  }
  char in[1] = {byte};
  char out[8];
  char* inPtr = in;
  char* outPtr = out;
  size_t inLeft = 1;
  size_t outLeft = sizeof out;
  const size_t result = iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(converter);
  if (result == static_cast<size_t>(-1)) return {};
  return std::string(out, outPtr);
}

}  // namespace support
