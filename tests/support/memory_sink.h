// For tests and the fuzzer: a sink in memory that keeps each write operation the translation, the
// glyph lookups or the trailer make, and a fresh temporary directory for the listings they read.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "listing/byte_sink.h"

namespace listing::capture {

// Every write operation, whole, in order.
struct MemorySink final : ByteSink {
  std::vector<std::string> writes;
  void write(std::string_view bytes, os::CodeLocation) override { writes.emplace_back(bytes); }
};

struct CaptureState {
  std::string directory;  // the temporary directory for the test's own files
  MemorySink sink;        // what the code under test wrote since it was last taken
  pid_t owner = 0;        // the process that made the directory; only it removes it
};
inline CaptureState captureState;

// Creates the directory; once per process.
inline void openCapture() {
  if (!captureState.directory.empty()) return;
  std::string pattern = "/tmp/xlate-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  captureState.directory = pattern;
  captureState.owner = getpid();
  // A death test's child ends through exit() too, while its parent still needs the directory.
  std::atexit([] {
    if (getpid() == captureState.owner) std::filesystem::remove_all(captureState.directory);
  });
}

inline ByteSink& sink() { return captureState.sink; }

inline std::string tempPath(const std::string& name) { return captureState.directory + "/" + name; }

inline void writeWholeFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The write operations made since the last call to takeWrittenBytes or takeWrites.
inline std::vector<std::string> takeWrites() { return std::exchange(captureState.sink.writes, {}); }

// The bytes written since the last take, joined, left in place.
inline std::string writtenSoFar() {
  std::string bytes;
  for (const std::string& w : captureState.sink.writes) bytes += w;
  return bytes;
}

// The bytes written since the last take, joined.
inline std::string takeWrittenBytes() {
  std::string bytes = writtenSoFar();
  captureState.sink.writes.clear();
  return bytes;
}

}  // namespace listing::capture
