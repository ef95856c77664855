// Why a port cannot be used, in words: each reason with its exit code, the permission words
// naming the real cause.
#include "calculator-link/port_check.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "calculator-link/link_exit.h"

namespace calculator_link {
namespace {

PortFacts facts(int openError) {
  PortFacts f;
  f.port = "/dev/ttyUSB0";
  f.openError = openError;
  f.isTerminal = openError == 0;
  return f;
}

TEST(PortCheck, EachReasonInWords) {
  // Columns: what is the matter, the facts, the exit code, the words.
  struct Case {
    const char* what;
    PortFacts facts;
    int exitCode;
    const char* words;
  };
  PortFacts dialout = facts(EACCES);
  dialout.owner = "root";
  dialout.group = "dialout";
  dialout.mode = 0660;
  PortFacts newLogin = dialout;
  newLogin.groupListed = true;
  PortFacts uucp = dialout;
  uucp.group = "uucp";
  PortFacts rootOnly = dialout;
  rootOnly.group = "tty";
  rootOnly.mode = 0620;
  PortFacts inGroupYetDenied = dialout;
  inGroupYetDenied.inGroup = true;
  PortFacts closed = facts(EACCES);
  closed.closedFolder = "/home/alice";
  closed.owner = "alice";
  closed.group = "alice";
  closed.mode = 0700;
  PortFacts busy = facts(EBUSY);
  busy.holder.who = "minicom (pid 812)";
  PortFacts locked = facts(0);
  locked.holder.who = "hp48link (pid 4711)";
  PortFacts lockedByTheEnding = facts(0);
  lockedByTheEnding.holder = {"kermit (pid 4712)", true, ""};
  PortFacts staleLock = facts(0);
  staleLock.holder.staleLock = "/var/lock/LCK..ttyUSB0";
  PortFacts notATerminal = facts(0);
  notATerminal.isTerminal = false;
  const Case cases[] = {
      {"a good port", facts(0), kExitDone, ""},
      {"no such port", facts(ENOENT), kExitNoPort,
       "the port /dev/ttyUSB0 does not exist: is the cable plugged in? Choose the port with -l "
       "PORT or HP48_PORT"},
      {"not in dialout", dialout, kExitPermission,
       "permission denied on the port /dev/ttyUSB0: you must be in the dialout group (sudo "
       "adduser $USER dialout, then log in again)"},
      {"in dialout since the login", newLogin, kExitPermission,
       "permission denied on the port /dev/ttyUSB0: you have been in its group dialout only "
       "since you logged in: log in again"},
      {"another group's port", uucp, kExitPermission,
       "permission denied on the port /dev/ttyUSB0: it is open to the group uucp, which you are "
       "not in (sudo adduser $USER uucp, then log in again)"},
      {"root's own", rootOnly, kExitPermission,
       "permission denied on the port /dev/ttyUSB0: only its owner root may use it (owner root, "
       "group tty, crw--w----)"},
      {"something else denies it", inGroupYetDenied, kExitPermission,
       "permission denied on the port /dev/ttyUSB0: owner root, group dialout, crw-rw----"},
      {"a closed folder", closed, kExitPermission,
       "permission denied on the port /dev/ttyUSB0: the folder /home/alice on its path is "
       "closed to you (owner alice, group alice, drwx------)"},
      {"busy, its holder known", busy, kExitNoPort,
       "the port /dev/ttyUSB0 is in use by minicom (pid 812): end it first, or choose another "
       "port with -l PORT"},
      {"busy, its holder unknown", facts(EBUSY), kExitNoPort,
       "the port /dev/ttyUSB0 is in use by another program: end it first, or choose another "
       "port with -l PORT"},
      {"locked by another run", locked, kExitNoPort,
       "the port /dev/ttyUSB0 is in use by hp48link (pid 4711): end it first, or choose another "
       "port with -l PORT"},
      {"locked by a run that is ending", lockedByTheEnding, kExitNoPort,
       "the port /dev/ttyUSB0 is still held by kermit (pid 4712), which is ending: try again in "
       "a moment"},
      {"another user's lock left behind", staleLock, kExitNoPort,
       "the port /dev/ttyUSB0 is locked by /var/lock/LCK..ttyUSB0, which a program that has "
       "ended left behind and you may not remove: sudo rm /var/lock/LCK..ttyUSB0"},
      {"no terminal", notATerminal, kExitNoPort, "/dev/ttyUSB0 is no serial port"},
      {"another error", facts(EIO), kExitNoPort,
       "cannot open the port /dev/ttyUSB0: Input/output error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome o = portOutcome(c.facts);
    EXPECT_EQ(o.exitCode, c.exitCode);
    EXPECT_EQ(o.words, c.words);
  }
  PortFacts odd = facts(ENOENT);
  odd.port = "/dev/tty\x1b[2J";
  EXPECT_EQ(portOutcome(odd).words.find('\x1b'), std::string::npos);
}

}  // namespace
}  // namespace calculator_link
