// The words and exit code of each way a run ends.
#include "calculator-link/link_outcome.h"

#include <cerrno>
#include <cstring>

#include "calculator-link/link_exit.h"
#include "calculator-link/shown_text.h"

namespace calculator_link {
namespace {

constexpr const char* kServerHint =
    "put it in server mode: on an HP48G or GX press right-shift then the right arrow (I/O menu: "
    "Start Server), on an HP48S or SX type SERVER and press ENTER";

Outcome noAnswer(const RunReport& report, const TransferView& v) {
  const std::string port = shown(report.port), speed = std::to_string(report.speed);
  if (v.garbled > 0)
    return {kExitNoAnswer, "nothing readable comes from the calculator on " + port +
                               ": check that it talks at " + speed +
                               " bps as this side does (its IOPAR, or -b BPS here) and that the "
                               "cable is sound; and " + kServerHint};
  return {kExitNoAnswer, "the calculator does not answer on " + port + ": " + kServerHint +
                             " (and check its speed, " + speed + " bps here)"};
}

// What the calculator said of a file, when it said something.
std::string calculatorsWords(const RunReport& report, const FileReport& file,
                             const TransferView& v, bool saidDone) {
  const bool send = report.verb == Verb::Send;
  const std::string name = shown(file.variable), what = shown(file.shown);
  const std::string bytes = std::to_string(v.bytes);
  const std::string kept = send ? "" : " (nothing was kept)";
  if (!send && v.filesOffered > 1)
    return "the calculator sent " + std::to_string(v.filesOffered) + " files for " + name +
           ", where one was asked for: nothing was kept";
  if (v.refused)
    return "the calculator refused " + name +
           (v.refusal.empty() ? " (it gave no reason)" : ": " + shown(v.refusal));
  if (!v.farEndError.empty() && v.dataPackets == 0)
    return (send ? "the calculator refused " : "the calculator cannot send ") + name + ": " +
           shown(v.farEndError);
  if (!v.farEndError.empty())
    return "the transfer of " + what + " broke off after " + bytes +
           " bytes: the calculator said " + shown(v.farEndError) + kept;
  if (v.cancelled) return "the calculator cancelled " + what + " after " + bytes + " bytes" + kept;
  if (saidDone && send && v.dataPackets == 0 && file.size > 0)
    return what + " did not go across: the calculator took none of its " +
           std::to_string(file.size) + " bytes";
  return "";
}

Outcome transferOutcome(const RunReport& report) {
  const RunFailure& f = report.failure;
  const FileReport& file = report.files.at(f.file);
  const TransferView& v = f.transfer;
  if (!v.answered) return noAnswer(report, v);
  std::string words = calculatorsWords(report, file, v, f.saidDone);
  if (!words.empty()) return {kExitBrokeOff, words};
  const std::string reason = shown(f.reason.empty() ? "C-Kermit gave no reason" : f.reason);
  if (v.dataPackets == 0)
    return {kExitBrokeOff, "the calculator stopped answering before " + shown(file.shown) +
                               " went across: " + reason};
  return {kExitBrokeOff, "the transfer of " + shown(file.shown) + " broke off after " +
                             std::to_string(v.bytes) + " bytes: " + reason +
                             (report.verb == Verb::Send ? "" : " (nothing was kept)")};
}

Outcome failed(const RunReport& report) {
  const RunFailure& f = report.failure;
  switch (f.kind) {
    case RunFailure::Kind::Line:
      if (!f.holder.who.empty() || !f.holder.staleLock.empty())
        return {kExitNoPort, portInUse(report.port, f.holder)};
      return {kExitNoPort,
              "C-Kermit cannot use the port " + shown(report.port) + ": " + shown(f.reason)};
    case RunFailure::Kind::Keep: {
      const FileReport& file = report.files.at(f.file);
      return {f.error == EEXIST ? kExitFileExists : kExitLocalFile,
              "cannot keep " + shown(file.variable) + " as " + shown(file.finalPath) + ": " +
                  std::strerror(f.error)};
    }
    case RunFailure::Kind::Report:
      return {kExitLocalFile, std::string("cannot write to standard output: ") +
                                  std::strerror(f.error)};
    case RunFailure::Kind::Transfer: return transferOutcome(report);
    case RunFailure::Kind::None: break;
  }
  return {};
}

}  // namespace

std::string portInUse(const std::string& port, const PortHolder& holder) {
  if (!holder.staleLock.empty())
    return "the port " + shown(port) + " is locked by " + shown(holder.staleLock) +
           ", which a program that has ended left behind and you may not remove: sudo rm " +
           shown(holder.staleLock);
  if (holder.ending)
    return "the port " + shown(port) + " is still held by " + holder.who +
           ", which is ending: try again in a moment";
  return "the port " + shown(port) + " is in use by " +
         (holder.who.empty() ? "another program" : holder.who) +
         ": end it first, or choose another port with -l PORT";
}

bool transferFailed(Verb verb, const FileReport& file, const TransferView& view) {
  RunReport report;
  report.verb = verb;
  return view.answered && !calculatorsWords(report, file, view, true).empty();
}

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
      return {kExitBrokeOff, "C-Kermit ended before " + shown(file.shown) + " went across" +
                                 (report.lastOutput.empty() ? "" : ": " + shown(report.lastOutput))};
  return {kExitDone, ""};
}

}  // namespace calculator_link
