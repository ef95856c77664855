// The outcome of a run from what C-Kermit reported: each way a run ends, its exit code and words.
#include "calculator-link/link_outcome.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>

#include "calculator-link/link_exit.h"

namespace calculator_link {
namespace {

// Two files, the first gone across.
RunReport twoFiles(Verb verb) {
  RunReport r;
  r.verb = verb;
  r.port = "/dev/ttyUSB0";
  r.speed = 2400;
  r.files = {{"CLOCK.APP", "CLOCK", "out/CLOCK.APP", true}, {"GAME.APP", "GAME", "out/GAME.APP"}};
  return r;
}

RunFailure transfer(bool answered, long long packets, long long bytes, const char* reason) {
  RunFailure f;
  f.kind = RunFailure::Kind::Transfer;
  f.file = 1;
  f.reason = reason;
  f.answered = answered;
  f.dataPackets = packets;
  f.bytes = bytes;
  return f;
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
         r.failure.reason = "Device or resource busy";
       },
       kExitNoPort, "C-Kermit cannot use the port /dev/ttyUSB0: Device or resource busy"},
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
      {"no answer", Verb::Send,
       [](RunReport& r) { r.failure = transfer(false, 0, 0, "Too many retries"); },
       kExitNoAnswer,
       "the calculator does not answer on /dev/ttyUSB0: put it in server mode: on an HP48G or "
       "GX press right-shift then the right arrow (I/O menu: Start Server), on an HP48S or SX "
       "type SERVER and press ENTER (and check its speed, 2400 bps here)"},
      {"refused", Verb::Send,
       [](RunReport& r) { r.failure = transfer(true, 0, 0, "Insufficient Memory"); },
       kExitBrokeOff, "the calculator refused GAME: Insufficient Memory"},
      {"no such variable", Verb::Get,
       [](RunReport& r) { r.failure = transfer(true, 0, 0, "Undefined Name"); }, kExitBrokeOff,
       "the calculator cannot send GAME: Undefined Name"},
      {"broke off sending", Verb::Send,
       [](RunReport& r) { r.failure = transfer(true, 3, 240, "Too many retries"); },
       kExitBrokeOff, "the transfer of GAME.APP broke off after 240 bytes: Too many retries"},
      {"broke off fetching", Verb::Get,
       [](RunReport& r) { r.failure = transfer(true, 3, 240, "Too many retries"); },
       kExitBrokeOff,
       "the transfer of GAME.APP broke off after 240 bytes: Too many retries (nothing was kept)"},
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
  report.failure = transfer(true, 3, 240, "Too many retries");
  EXPECT_EQ(outcomeOf(report).exitCode, kExitBrokeOff);
  report.endingSignal = SIGHUP;
  EXPECT_EQ(outcomeOf(report).exitCode, 128 + SIGHUP);
  report.spawnError = ENOENT;
  EXPECT_EQ(outcomeOf(report).exitCode, kExitNoKermit);
}

}  // namespace
}  // namespace calculator_link
