// A printer of the test's own behind destinations::Destination: each probe and each finish
// answers as the test says, and the job's bytes are kept in memory.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "destinations/destination.h"

namespace support {

class FakeDestination final : public destinations::Destination {
 public:
  // The answers of the probes and of the finishes, in order; past the last, the printer is there.
  FakeDestination(std::vector<bool> probeAnswers, std::vector<bool> finishAnswers)
      : probeAnswers_(std::move(probeAnswers)), finishAnswers_(std::move(finishAnswers)) {}

  std::string_view name() const override { return "fake printer"; }
  void write(std::string_view bytes, os::CodeLocation) override { written_ += bytes; }
  bool probe(std::string_view bytes) override {
    const bool taken = next(probeAnswers_, probes_);
    if (taken) {
      written_ += bytes;
      ++sends_;
    }
    return taken;
  }
  bool finish(os::CodeLocation) override { return next(finishAnswers_, finishes_); }
  std::string_view notConnectedReason() const override { return "switched off"; }
  bool isOwnFile(const struct stat&) const override { return false; }

  // How many times the job went to the printer: every probe it took starts the job again.
  int sends() const { return sends_; }
  const std::string& written() const { return written_; }

 private:
  static bool next(const std::vector<bool>& answers, size_t& asked) {
    const size_t at = asked++;
    return at >= answers.size() || answers[at];
  }

  std::vector<bool> probeAnswers_;   // what each probe answers
  std::vector<bool> finishAnswers_;  // what each finish answers
  size_t probes_ = 0;                // probes asked so far
  size_t finishes_ = 0;              // finishes asked so far
  int sends_ = 0;                    // probes taken
  std::string written_;              // every byte the printer took
};

}  // namespace support
