// The words and exit code of each way a run ends.
#include "calculator-link/link_outcome.h"

#include <cerrno>
#include <cstring>

#include "calculator-link/link_exit.h"

namespace calculator_link {
namespace {

constexpr const char* kServerHint =
    "put it in server mode: on an HP48G or GX press right-shift then the right arrow (I/O menu: "
    "Start Server), on an HP48S or SX type SERVER and press ENTER";

Outcome transferFailed(const RunReport& report) {
  const RunFailure& f = report.failure;
  const bool send = report.verb == Verb::Send;
  const FileReport& file = report.files.at(f.file);
  if (!f.answered)
    return {kExitNoAnswer, "the calculator does not answer on " + report.port + ": " +
                               kServerHint + " (and check its speed, " +
                               std::to_string(report.speed) + " bps here)"};
  if (f.dataPackets == 0)
    return {kExitBrokeOff, send ? "the calculator refused " + file.variable + ": " + f.reason
                                : "the calculator cannot send " + file.variable + ": " + f.reason};
  return {kExitBrokeOff, "the transfer of " + file.shown + " broke off after " +
                             std::to_string(f.bytes) + " bytes: " + f.reason +
                             (send ? "" : " (nothing was kept)")};
}

Outcome failed(const RunReport& report) {
  const RunFailure& f = report.failure;
  switch (f.kind) {
    case RunFailure::Kind::Line:
      return {kExitNoPort, "C-Kermit cannot use the port " + report.port + ": " + f.reason};
    case RunFailure::Kind::Keep: {
      const FileReport& file = report.files.at(f.file);
      return {f.error == EEXIST ? kExitFileExists : kExitLocalFile,
              "cannot keep " + file.variable + " as " + file.finalPath + ": " +
                  std::strerror(f.error)};
    }
    case RunFailure::Kind::Transfer: return transferFailed(report);
    case RunFailure::Kind::None: break;
  }
  return {};
}

}  // namespace

Outcome outcomeOf(const RunReport& report) {
  if (!report.childFailure.empty()) return {kExitLocalFile, report.childFailure};
  if (report.spawnError == ENOENT)
    return {kExitNoKermit, "C-Kermit is not installed: sudo apt install ckermit"};
  if (report.spawnError != 0)
    return {kExitNoKermit, std::string("cannot start C-Kermit: ") + std::strerror(report.spawnError)};
  if (report.endingSignal != 0) {
    size_t done = 0;
    for (const FileReport& file : report.files) done += file.done;
    return {128 + report.endingSignal,
            "stopped: " + std::to_string(done) + " of " + std::to_string(report.files.size()) +
                " files " + (report.verb == Verb::Send ? "sent" : "kept")};
  }
  if (report.failure.kind != RunFailure::Kind::None) return failed(report);
  for (const FileReport& file : report.files)
    if (!file.done)
      return {kExitBrokeOff, "C-Kermit ended before " + file.shown + " went across" +
                                 (report.lastOutput.empty() ? "" : ": " + report.lastOutput)};
  return {kExitDone, ""};
}

}  // namespace calculator_link
