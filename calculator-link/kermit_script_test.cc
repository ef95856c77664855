// The C-Kermit script: the calculator's settings in place before the first transfer, each
// transfer reporting on the status channel, and no text that is not checked.
#include "calculator-link/kermit_script.h"

#include <gtest/gtest.h>

#include <string>

namespace calculator_link {
namespace {

KermitPlan sendPlan() {
  KermitPlan plan;
  plan.port = "/dev/ttyUSB0";
  plan.speed = 4800;
  plan.checksum = 2;
  plan.log = "/dev/fd/4";
  plan.resultMark = "r7f3a";
  plan.direction = Direction::Send;
  plan.transfers = {{"/dev/fd/5", "HELLO"}, {"/dev/fd/6", "CLOCK.APP"}};
  return plan;
}

size_t at(const std::string& script, const std::string& line) {
  const size_t where = script.find(line + "\n");
  EXPECT_NE(where, std::string::npos) << "no line: " << line << "\n" << script;
  return where;
}

TEST(KermitScript, TheCalculatorsSettingsBeforeTheTransfers) {
  const std::string script = kermitScript(sendPlan());
  const size_t firstSend = at(script, "send /dev/fd/5 HELLO");
  for (const char* setting :
       {"set line /dev/ttyUSB0", "set speed 4800", "set block-check 2", "set prefixing all",
        "set send packet-length 80", "set file type binary", "set transfer mode manual",
        "set file names literal", "set file incomplete discard", "set carrier-watch off",
        "set flow-control none", "set parity none", "set send timeout 2", "set retry-limit 4",
        "set exit hangup off", "set protocol kermit {} {} {}",
        "open write /dev/fd/4", "log packets /dev/fd/4"})
    EXPECT_LT(at(script, setting), firstSend) << setting;
  EXPECT_LT(firstSend, at(script, "send /dev/fd/6 CLOCK.APP"));
  // Each transfer reports, in the packet log after its packets and marked, and the script ends
  // whatever happens: C-Kermit never waits at its prompt.
  EXPECT_NE(script.find("writeln file r7f3a ok 1 \\v(tfsize)"), std::string::npos);
  EXPECT_NE(script.find("writeln file r7f3a failed 0 \\v(xfermsg), close write, exit 1"),
            std::string::npos);
  EXPECT_NE(script.find("writeln file r7f3a line \\v(errstring)"), std::string::npos);
  EXPECT_TRUE(script.ends_with("close write\nexit 0\n"));
}

TEST(KermitScript, GetReceivesIntoTheFileItIsGiven) {
  KermitPlan plan = sendPlan();
  plan.direction = Direction::Get;
  plan.transfers = {{"/dev/fd/5", "PROG"}};
  const std::string script = kermitScript(plan);
  at(script, "get PROG /dev/fd/5");
  EXPECT_EQ(script.find("\nsend "), std::string::npos);
}

TEST(KermitScript, OnlyPlainTextIsSafe) {
  for (const char* safe : {"/dev/ttyUSB0", "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0",
                           "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0", "HELLO.APP"})
    EXPECT_TRUE(scriptSafe(safe)) << safe;
  // Each of these would change a C-Kermit command: a blank or comma splits it, a backslash starts
  // a variable, braces group, a semicolon starts a comment, wildcards match other files.
  for (const char* unsafe : {"", "a b", "a,b", "\\v(home)", "{x}", "a;b", "*", "a?", "[ab]",
                             "a\nexit", "a\rb", "x\"y", "\xCE\xB1"})
    EXPECT_FALSE(scriptSafe(unsafe)) << unsafe;
}

TEST(KermitScript, StatusLinesReadBack) {
  StatusLine s = parseStatusLine("r7f3a ok 2 4096", "r7f3a");
  EXPECT_EQ(s.kind, StatusLine::Kind::Done);
  EXPECT_EQ(s.index, 2u);
  EXPECT_EQ(s.bytes, 4096);
  s = parseStatusLine("r7f3a failed 0 Too many retries", "r7f3a");
  EXPECT_EQ(s.kind, StatusLine::Kind::Failed);
  EXPECT_EQ(s.message, "Too many retries");
  s = parseStatusLine("r7f3a line /dev/ttyUSB0: Device or resource busy", "r7f3a");
  EXPECT_EQ(s.kind, StatusLine::Kind::LineFailed);
  EXPECT_EQ(s.message, "/dev/ttyUSB0: Device or resource busy");
  // Packets' lines, and a far end's garbage that looks like a result without the mark.
  for (const char* bad :
       {"", "r7f3a", "r7f3a ok", "r7f3a ok x 1", "r7f3a ok 1", "r7f3a ok 1 2x", "r7f3a done 1 2",
        "r7f3a failed -1 x", "ok 0 5", "r7f3aok 0 5", "x r7f3a ok 0 5", "s-01-00-^A*!FHELLO&-<"})
    EXPECT_EQ(parseStatusLine(bad, "r7f3a").kind, StatusLine::Kind::Unknown) << bad;
  EXPECT_EQ(parseStatusLine("ok 0 5", "").kind, StatusLine::Kind::Unknown);
}

}  // namespace
}  // namespace calculator_link
