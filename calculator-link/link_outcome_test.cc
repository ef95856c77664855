// The outcome of a run from what C-Kermit reported: each way a run ends, its exit code and words.
#include "calculator-link/link_outcome.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>

#include "calculator-link/link_exit.h"

namespace calculator_link {
namespace {

// Two files, the first gone across; the second fails (or is done) as each case says.
RunReport twoFiles(Verb verb) {
  RunReport r;
  r.verb = verb;
  r.port = "/dev/ttyUSB0";
  r.speed = 2400;
  r.files = {{"CLOCK.APP", "CLOCK", "out/CLOCK.APP", 1517, true},
             {"GAME.APP", "GAME", "out/GAME.APP", 900, false}};
  return r;
}

// The second file's transfer failed, the calculator having answered, with `change` on top.
void transfer(RunReport& r, void (*change)(TransferView&), const char* reason = "") {
  r.failure.kind = RunFailure::Kind::Transfer;
  r.failure.file = 1;
  r.failure.reason = reason;
  r.failure.transfer.answered = true;
  change(r.failure.transfer);
}

void someData(TransferView& v) {
  v.dataPackets = 3;
  v.bytes = 240;
}

TEST(LinkOutcome, EachWayARunEnds) {
  // Columns: what differs from two files with the first gone across, the exit code, the words.
  struct Case {
    const char* what;
    Verb verb;
    void (*change)(RunReport&);
    int exitCode;
    const char* words;
  };
  const Case cases[] = {
      {"every file across", Verb::Send, [](RunReport& r) { r.files[1].done = true; }, kExitDone,
       ""},
      {"no C-Kermit", Verb::Send, [](RunReport& r) { r.spawnError = ENOENT; }, kExitNoKermit,
       "C-Kermit is not installed: sudo apt install ckermit"},
      {"C-Kermit cannot start", Verb::Send, [](RunReport& r) { r.spawnError = EACCES; },
       kExitNoKermit, "cannot start C-Kermit: Permission denied"},
      {"the run's own failure", Verb::Get,
       [](RunReport& r) { r.childFailure = "cannot make a pipe: Too many open files"; },
       kExitLocalFile, "cannot make a pipe: Too many open files"},
      {"Ctrl-C on a send", Verb::Send, [](RunReport& r) { r.endingSignal = SIGINT; }, 130,
       "stopped: 1 of 2 files sent"},
      {"SIGTERM on a get", Verb::Get, [](RunReport& r) { r.endingSignal = SIGTERM; }, 143,
       "stopped: 1 of 2 files kept"},
      {"the port", Verb::Send,
       [](RunReport& r) {
         r.failure.kind = RunFailure::Kind::Line;
         r.failure.reason = "/dev/ttyUSB0: Input/output error";
       },
       kExitNoPort, "C-Kermit cannot use the port /dev/ttyUSB0: /dev/ttyUSB0: Input/output error"},
      {"the port taken meanwhile", Verb::Send,
       [](RunReport& r) {
         r.failure.kind = RunFailure::Kind::Line;
         r.failure.reason = "Inappropriate ioctl for device";
         r.failure.holder.who = "hp48link (pid 4711)";
       },
       kExitNoPort,
       "the port /dev/ttyUSB0 is in use by hp48link (pid 4711): end it first, or choose another "
       "port with -l PORT"},
      {"a file came under the name", Verb::Get,
       [](RunReport& r) {
         r.failure.kind = RunFailure::Kind::Keep;
         r.failure.file = 1;
         r.failure.error = EEXIST;
       },
       kExitFileExists, "cannot keep GAME as out/GAME.APP: File exists"},
      {"the folder went", Verb::Get,
       [](RunReport& r) {
         r.failure.kind = RunFailure::Kind::Keep;
         r.failure.file = 1;
         r.failure.error = ENOENT;
       },
       kExitLocalFile, "cannot keep GAME as out/GAME.APP: No such file or directory"},
      {"the report cannot be written", Verb::Send,
       [](RunReport& r) {
         r.failure.kind = RunFailure::Kind::Report;
         r.failure.error = ENOSPC;
       },
       kExitLocalFile, "cannot write to standard output: No space left on device"},
      {"no answer", Verb::Send,
       [](RunReport& r) {
         transfer(r, [](TransferView& v) { v.answered = false; }, "Too many retries");
       },
       kExitNoAnswer,
       "the calculator does not answer on /dev/ttyUSB0: put it in server mode: on an HP48G or "
       "GX press right-shift then the right arrow (I/O menu: Start Server), on an HP48S or SX "
       "type SERVER and press ENTER (and check its speed, 2400 bps here)"},
      {"garbage, as from another speed", Verb::Get,
       [](RunReport& r) {
         transfer(r, [](TransferView& v) {
           v.answered = false;
           v.garbled = 4;
         });
       },
       kExitNoAnswer,
       "nothing readable comes from the calculator on /dev/ttyUSB0: check that it talks at 2400 "
       "bps as this side does (its IOPAR, or -b BPS here) and that the cable is sound; and put "
       "it in server mode: on an HP48G or GX press right-shift then the right arrow (I/O menu: "
       "Start Server), on an HP48S or SX type SERVER and press ENTER"},
      {"refused with a reason", Verb::Send,
       [](RunReport& r) {
         transfer(r, [](TransferView& v) { v.farEndError = "Insufficient Memory"; });
       },
       kExitBrokeOff, "the calculator refused GAME: Insufficient Memory"},
      {"refused by its attributes", Verb::Send,
       [](RunReport& r) { transfer(r, [](TransferView& v) { v.refused = true; }); },
       kExitBrokeOff, "the calculator refused GAME (it gave no reason)"},
      {"refused by its attributes, saying why", Verb::Send,
       [](RunReport& r) {
         transfer(r, [](TransferView& v) {
           v.refused = true;
           v.refusal = "1";
         });
       },
       kExitBrokeOff, "the calculator refused GAME: 1"},
      {"none of its bytes taken", Verb::Send,
       [](RunReport& r) {
         transfer(r, [](TransferView&) {});
         r.failure.saidDone = true;
       },
       kExitBrokeOff,
       "GAME.APP did not go across: the calculator took none of its 900 bytes"},
      {"no such variable", Verb::Get,
       [](RunReport& r) {
         transfer(r, [](TransferView& v) { v.farEndError = "Undefined Name"; });
       },
       kExitBrokeOff, "the calculator cannot send GAME: Undefined Name"},
      {"two files for one", Verb::Get,
       [](RunReport& r) {
         transfer(r, [](TransferView& v) {
           v.filesOffered = 2;
           someData(v);
         });
       },
       kExitBrokeOff,
       "the calculator sent 2 files for GAME, where one was asked for: nothing was kept"},
      {"cancelled by the calculator", Verb::Send,
       [](RunReport& r) {
         transfer(r, [](TransferView& v) {
           v.cancelled = true;
           someData(v);
         });
       },
       kExitBrokeOff, "the calculator cancelled GAME.APP after 240 bytes"},
      {"its error mid-transfer", Verb::Get,
       [](RunReport& r) {
         transfer(r, [](TransferView& v) {
           v.farEndError = "Out of memory";
           someData(v);
         });
       },
       kExitBrokeOff,
       "the transfer of GAME.APP broke off after 240 bytes: the calculator said Out of memory "
       "(nothing was kept)"},
      {"it stopped answering", Verb::Send,
       [](RunReport& r) { transfer(r, [](TransferView&) {}, "Too many retries"); },
       kExitBrokeOff, "the calculator stopped answering before GAME.APP went across: Too many "
       "retries"},
      {"broke off sending", Verb::Send,
       [](RunReport& r) { transfer(r, someData, "Too many retries"); }, kExitBrokeOff,
       "the transfer of GAME.APP broke off after 240 bytes: Too many retries"},
      {"broke off fetching, no reason given", Verb::Get,
       [](RunReport& r) { transfer(r, someData); }, kExitBrokeOff,
       "the transfer of GAME.APP broke off after 240 bytes: C-Kermit gave no reason (nothing "
       "was kept)"},
      {"C-Kermit ended early", Verb::Send, [](RunReport& r) { r.lastOutput = "?Killed"; },
       kExitBrokeOff, "C-Kermit ended before GAME.APP went across: ?Killed"},
      {"C-Kermit ended early and silent", Verb::Send, [](RunReport&) {}, kExitBrokeOff,
       "C-Kermit ended before GAME.APP went across"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunReport report = twoFiles(c.verb);
    c.change(report);
    const Outcome outcome = outcomeOf(report);
    EXPECT_EQ(outcome.exitCode, c.exitCode);
    EXPECT_EQ(outcome.words, c.words);
  }
}

// A signal outweighs the failure it caused; a failure outweighs the files not yet gone.
TEST(LinkOutcome, WhatWeighsMost) {
  RunReport report = twoFiles(Verb::Send);
  transfer(report, someData, "Too many retries");
  EXPECT_EQ(outcomeOf(report).exitCode, kExitBrokeOff);
  report.endingSignal = SIGHUP;
  EXPECT_EQ(outcomeOf(report).exitCode, 128 + SIGHUP);
  report.spawnError = ENOENT;
  EXPECT_EQ(outcomeOf(report).exitCode, kExitNoKermit);
}

// Names and the calculator's words reach the terminal with their control bytes escaped.
TEST(LinkOutcome, ControlBytesShownEscaped) {
  RunReport report = twoFiles(Verb::Send);
  report.files[1].shown = "GAME\x1b[2J.APP";
  transfer(report, someData, "Too\rmany");
  const Outcome outcome = outcomeOf(report);
  EXPECT_EQ(outcome.words,
            "the transfer of GAME\\x1B[2J.APP broke off after 240 bytes: Too\\x0Dmany");
}

// What C-Kermit calls a success fails when the calculator did not take the file as asked.
TEST(LinkOutcome, ASuccessThatIsNone) {
  const FileReport file = {"HELLO", "HELLO", "", 6, false};
  TransferView v;
  v.answered = true;
  v.dataPackets = 1;
  v.bytes = 6;
  EXPECT_FALSE(transferFailed(Verb::Send, file, v));
  v.refused = true;
  EXPECT_TRUE(transferFailed(Verb::Send, file, v));
  v.refused = false;
  v.dataPackets = 0;
  EXPECT_TRUE(transferFailed(Verb::Send, file, v));
  // An empty file goes across in no data packet.
  EXPECT_FALSE(transferFailed(Verb::Send, {"E", "E", "", 0, false}, v));
  v.filesOffered = 2;
  EXPECT_TRUE(transferFailed(Verb::Get, file, v));
  v.filesOffered = 1;
  EXPECT_FALSE(transferFailed(Verb::Get, file, v));
}

}  // namespace
}  // namespace calculator_link
