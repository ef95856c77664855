// For tests and the fuzzer: LPT1 is a plain file in a fresh temporary directory, so the bytes the
// printer channel sends can be read back.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "listing-printer/printer_channel.h"

namespace listing::capture {

struct CaptureState {
  std::string directory;  // the temporary directory, also for the test's own files
  std::string lpt1;       // the file that stands in for the printer
  size_t taken = 0;       // bytes of lpt1 already handed out by takePrinterBytes
  pid_t owner = 0;        // the process that made the directory; only it removes it
};
inline CaptureState captureState;

// Creates the directory, points LPT1 at a file in it and opens the printer channel; once per
// process.
inline void openCapturedPrinter() {
  if (!captureState.directory.empty()) return;
  std::string pattern = "/tmp/xlate-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  captureState.directory = pattern;
  captureState.lpt1 = pattern + "/LPT1";
  captureState.owner = getpid();
  // A death test's child ends through exit() too, while its parent still needs the directory.
  std::atexit([] {
    if (getpid() == captureState.owner) std::filesystem::remove_all(captureState.directory);
  });
  if (setenv("LPT1", captureState.lpt1.c_str(), 1) != 0) std::abort();
  printer::openPrinter();
}

inline std::string tempPath(const std::string& name) { return captureState.directory + "/" + name; }

inline std::string readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeWholeFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The bytes the printer has received since the last call.
inline std::string takePrinterBytes() {
  std::string all = readWholeFile(captureState.lpt1);
  std::string fresh = all.substr(captureState.taken);
  captureState.taken = all.size();
  return fresh;
}

}  // namespace listing::capture
