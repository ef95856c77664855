// The destinations LPT1 names, on real files, FIFOs and print servers on the loopback interface.
#include "destinations/destination.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/fatal_report.h"
#include "tests/support/loopback.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;
using support::readFile;

std::string allByteValues() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

// Reads exactly `size` bytes (or up to the end of the stream) from a descriptor.
std::string readBytes(int fd, size_t size) {
  std::string got(size, '\0');
  size_t have = 0;
  while (have < size) {
    ssize_t n = read(fd, got.data() + have, size - have);
    if (n <= 0) break;
    have += static_cast<size_t>(n);
  }
  got.resize(have);
  return got;
}

class PrinterChannel : public ::testing::Test {
 protected:
  void useLpt1(const std::string& value) { ASSERT_EQ(setenv("LPT1", value.c_str(), 1), 0); }
  fs::path makeFifo() {
    fs::path fifo = dir / "lpt1.fifo";
    EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    return fifo;
  }
  support::TempDir tempDir{"printer_channel_test"};
  fs::path dir = tempDir.path();
};

TEST_F(PrinterChannel, PlainFileIsCreatedAndEachRunAppends) {
  fs::path file = dir / "printer.prn";
  useLpt1(file);
  destinations::Destination& printer = destinations::openPrinter();
  EXPECT_EQ(printer.name(), file.string());
  ASSERT_TRUE(printer.probe(" "));
  printer.write(allByteValues());
  printer.write("\r\n");

  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(fs::status(file).permissions(), static_cast<fs::perms>(0666 & ~mask));

  // The second run's destination takes the place of the first.
  destinations::Destination& secondRun = destinations::openPrinter();
  ASSERT_TRUE(secondRun.probe(" "));
  secondRun.write("second job");
  EXPECT_EQ(readFile(file), " " + allByteValues() + "\r\n second job");
}

TEST_F(PrinterChannel, FifoReaderAppearingAtThePromptIsFound) {
  fs::path fifo = makeFifo();
  useLpt1(fifo);
  destinations::Destination& printer = destinations::openPrinter();
  EXPECT_FALSE(printer.probe(" "));
  EXPECT_FALSE(printer.probe(" "));

  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(printer.probe(" "));
  printer.write(allByteValues());
  ASSERT_EQ(fcntl(reader, F_SETFL, 0), 0);
  EXPECT_EQ(readBytes(reader, 257), " " + allByteValues());
  close(reader);
}

TEST_F(PrinterChannel, SerialTerminalIsSetRaw) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  useLpt1(ptsname(master));
  destinations::Destination& printer = destinations::openPrinter();
  ASSERT_TRUE(printer.probe(" "));
  // A cooked terminal would send "\n" as CR LF and expand tabs.
  printer.write(allByteValues());
  EXPECT_EQ(readBytes(master, 257), " " + allByteValues());
  close(master);
}

TEST_F(PrinterChannel, WriteLargerThanThePipeWaitsForTheReader) {
  fs::path fifo = makeFifo();
  useLpt1(fifo);
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(fcntl(reader, F_SETFL, 0), 0);
  destinations::Destination& printer = destinations::openPrinter();
  std::string job;
  for (int i = 0; i < 4096; ++i) job += allByteValues();  // 1 MiB, far more than a pipe holds
  std::string got;
  std::thread drain([&] { got = readBytes(reader, job.size()); });
  printer.write(job);
  drain.join();
  EXPECT_TRUE(got == job) << "received " << got.size() << " of " << job.size() << " bytes";
  close(reader);
}

// The caller's work before a write that waits: how often it ran.
std::atomic<int> beforeBlockingCalls{0};
void countBeforeBlocking() { ++beforeBlockingCalls; }

// The caller is told before the channel waits for a printer that takes nothing, and never when
// the printer takes the write at once. The reader starts to read only once the caller was told.
TEST_F(PrinterChannel, CallerIsToldBeforeAWriteWaits) {
  useLpt1(dir / "printer.prn");
  beforeBlockingCalls = 0;
  destinations::Destination& printer = destinations::openPrinter(countBeforeBlocking);
  ASSERT_TRUE(printer.probe(" "));
  printer.write(allByteValues());
  EXPECT_EQ(beforeBlockingCalls, 0);

  fs::path fifo = makeFifo();
  useLpt1(fifo);
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(fcntl(reader, F_SETFL, 0), 0);
  destinations::Destination& fifoPrinter = destinations::openPrinter(countBeforeBlocking);
  std::string job;
  for (int i = 0; i < 4096; ++i) job += allByteValues();  // 1 MiB, far more than a pipe holds
  int callsBeforeReading = -1;
  std::string got;
  std::thread drain([&] {
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (beforeBlockingCalls == 0 && std::chrono::steady_clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    callsBeforeReading = beforeBlockingCalls;
    got = readBytes(reader, job.size());
  });
  fifoPrinter.write(job);
  drain.join();
  close(reader);
  EXPECT_GE(callsBeforeReading, 1);
  EXPECT_TRUE(got == job) << "received " << got.size() << " of " << job.size() << " bytes";
}

TEST_F(PrinterChannel, FifoReaderGoingAwayMidJobIsAWriteFault) {
  fs::path fifo = makeFifo();
  useLpt1(fifo);
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);  // the report's first line, where the matcher sees it
        int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        destinations::Destination& printer = destinations::openPrinter();
        if (reader < 0 || !printer.probe(" ")) std::exit(99);
        printer.write("first line\r\n");
        close(reader);
        printer.write("second line\r\n");
        std::exit(98);
      },
      ::testing::ExitedWithCode(160),
      support::fatalReportPattern(160) +
          ".*cannot write to the printer .*lpt1\\.fifo: Broken pipe");
}

TEST_F(PrinterChannel, PrinterNotConnectedFailsTheProbeAndEveryRetry) {
  struct Row {
    std::string lpt1;
    const char* reason;  // what the operator is told
  };
  ASSERT_TRUE(support::isCharacterDevice("/dev/full"));
  const Row rows[] = {
      {"/dev/full", "out of paper"},  // opens, and refuses the blank
      {"/dev/lp-missing-xyz", "no such device"},
      {makeFifo().string(), "nothing reads from it"},
      {"socket://127.0.0.1:" + std::to_string(support::unusedPort()), "connection refused"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.lpt1);
    useLpt1(row.lpt1);
    destinations::Destination& printer = destinations::openPrinter();
    EXPECT_FALSE(printer.probe(" "));
    EXPECT_EQ(printer.notConnectedReason(), row.reason);
    EXPECT_FALSE(printer.probe(" "));
    EXPECT_EQ(printer.notConnectedReason(), row.reason);
  }
  // A printer that takes the blank is connected: no reason is left over from before.
  useLpt1(dir / "printer.prn");
  destinations::Destination& printer = destinations::openPrinter();
  EXPECT_TRUE(printer.probe(" "));
  EXPECT_EQ(printer.notConnectedReason(), "");
}

// One printer, one job: a destination that another job holds is a busy printer at the probe and
// at every retry, and gets nothing; once free, the job holds it until it is closed.
TEST_F(PrinterChannel, DestinationLockedByAnotherJobIsBusy) {
  struct Row {
    const char* what;
    std::string lpt1;
    int holder;  // another job's open of the destination
    int reader;  // where the test reads what reached the printer
  };
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string tty = ptsname(master);
  const fs::path fifo = makeFifo();
  const fs::path file = dir / "printer.prn";
  int fifoReader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fifoReader, 0);
  ASSERT_EQ(fcntl(fifoReader, F_SETFL, 0), 0);
  const Row rows[] = {
      {"plain file", file, open(file.c_str(), O_RDWR | O_CREAT, 0600),
       open(file.c_str(), O_RDONLY)},
      {"FIFO", fifo, fifoReader, fifoReader},
      {"serial line", tty, open(tty.c_str(), O_RDWR | O_NOCTTY), master},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_GE(row.holder, 0);
    ASSERT_GE(row.reader, 0);
    ASSERT_EQ(flock(row.holder, LOCK_EX | LOCK_NB), 0);
    useLpt1(row.lpt1);
    destinations::Destination& printer = destinations::openPrinter();
    for (int retry = 0; retry < 2; ++retry) {
      EXPECT_FALSE(printer.probe(" "));
      EXPECT_EQ(printer.notConnectedReason(), "busy: another job is printing");
    }
    ASSERT_EQ(flock(row.holder, LOCK_UN), 0);
    ASSERT_TRUE(printer.probe(" "));
    printer.write("job");
    EXPECT_EQ(flock(row.holder, LOCK_EX | LOCK_NB), -1);
    EXPECT_EQ(errno, EWOULDBLOCK);
    printer.finish();
    EXPECT_EQ(flock(row.holder, LOCK_EX | LOCK_NB), 0);
    // The refused probes sent nothing: the blank comes first.
    EXPECT_EQ(readBytes(row.reader, 4), " job");
  }
  for (const Row& row : rows) {
    close(row.holder);
    if (row.reader != row.holder) close(row.reader);
  }
}

TEST_F(PrinterChannel, DestinationThatCannotBeOpenedEndsTheProgramAtOnce) {
  struct Row {
    std::string lpt1;
    bool sendFirst;  // the open succeeds; the job's first write fails
    int exitCode;
    const char* report;  // on standard error
    bool unprivileged = false;  // run as nobody when the test runs as root, whom nothing refuses
  };
  // A device that its user may not open for writing: a FIFO without permissions (the lp drivers'
  // devices are not there to be refused on every machine).
  const fs::path lockedDevice = dir / "locked-device";
  ASSERT_EQ(mkfifo(lockedDevice.c_str(), 0), 0);
  fs::permissions(dir, fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
  ASSERT_TRUE(support::isCharacterDevice("/dev/full"));
  const Row rows[] = {
      {(dir / "no-such-dir" / "printer.prn").string(), false, 3,
       "cannot open the printer .*printer\\.prn: No such file or directory \\(check .*directory"},
      // Even root may not write a read-only sysctl.
      {"/proc/sys/kernel/osrelease", false, 5, "cannot open the printer .*: Permission denied"},
      {lockedDevice.string(), false, 5, "Permission denied \\(add yourself to the .* group", true},
      {"/dev/full", true, 159, "cannot write to the printer /dev/full: No space left on device"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.lpt1);
    useLpt1(row.lpt1);
    EXPECT_EXIT(
        {
          dup2(STDERR_FILENO, STDOUT_FILENO);
          if (row.unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            std::exit(98);
          destinations::Destination& printer = destinations::openPrinter();
          if (row.sendFirst) printer.write(" ");
          std::exit(99);
        },
        ::testing::ExitedWithCode(row.exitCode),
        support::fatalReportPattern(row.exitCode) + ".*" + row.report);
  }
}

TEST_F(PrinterChannel, PrintServerReceivesTheBytes) {
  struct Row {
    int family;
    const char* host;      // as LPT1 writes it
    const char* address;   // where the test server listens
  };
  const Row rows[] = {
      {AF_INET, "127.0.0.1", "127.0.0.1"},
      {AF_INET6, "[::1]", "::1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.host);
    sockaddr_storage addr{};
    socklen_t len;
    if (row.family == AF_INET) {
      auto* in = reinterpret_cast<sockaddr_in*>(&addr);
      in->sin_family = AF_INET;
      ASSERT_EQ(inet_pton(AF_INET, row.address, &in->sin_addr), 1);
      len = sizeof *in;
    } else {
      auto* in6 = reinterpret_cast<sockaddr_in6*>(&addr);
      in6->sin6_family = AF_INET6;
      ASSERT_EQ(inet_pton(AF_INET6, row.address, &in6->sin6_addr), 1);
      len = sizeof *in6;
    }
    int server = socket(row.family, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    if (bind(server, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
      close(server);
      continue;  // no IPv6 loopback here
    }
    ASSERT_EQ(listen(server, 1), 0);
    ASSERT_EQ(getsockname(server, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    int port = ntohs(row.family == AF_INET ? reinterpret_cast<sockaddr_in*>(&addr)->sin_port
                                           : reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port);
    std::string lpt1 = "socket://" + std::string(row.host) + ":" + std::to_string(port);
    useLpt1(lpt1);

    destinations::Destination& printer = destinations::openPrinter();
    EXPECT_EQ(printer.name(), lpt1);
    ASSERT_TRUE(printer.probe(" "));
    printer.write(allByteValues());
    int peer = accept(server, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    EXPECT_EQ(readBytes(peer, 257), " " + allByteValues());
    close(peer);
    close(server);
  }
}

// A print server that talks back (status bytes) still gets the whole job: the end of the job must
// not reset the connection while the server reads.
TEST_F(PrinterChannel, PrintServerThatTalksBackGetsTheWholeJob) {
  int port = 0;
  int server = support::listenOnLoopback(port);
  ASSERT_GE(server, 0);
  const std::string job(256 * 1024, 'x');
  std::string received;
  std::thread peer([&] {
    int fd = accept(server, nullptr, nullptr);
    if (fd < 0) return;
    if (write(fd, "status\n", 7) != 7) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    received = readBytes(fd, job.size() + 1);
    close(fd);
  });
  useLpt1("socket://127.0.0.1:" + std::to_string(port));
  destinations::Destination& printer = destinations::openPrinter();
  ASSERT_TRUE(printer.probe(" "));
  printer.write(job);
  printer.finish();
  peer.join();
  close(server);
  EXPECT_EQ(received.size(), job.size() + 1);
}

// The forms a print server may be written in, and how messages name it.
TEST_F(PrinterChannel, PrintServerForms) {
  struct Row {
    std::string lpt1;
    std::string name;
  };
  const Row rows[] = {
      {"socket://127.0.0.1", "socket://127.0.0.1:9100"},  // the AppSocket port
      {"socket://localhost:1", "socket://localhost:1"},
      {"socket://127.0.0.1:65535", "socket://127.0.0.1:65535"},
      {"socket://[::1]", "socket://[::1]:9100"},
      {"socket://[::1]:631", "socket://[::1]:631"},
      {"SOCKET://127.0.0.1:9101", "socket://127.0.0.1:9101"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.lpt1);
    useLpt1(row.lpt1);
    destinations::Destination& printer = destinations::openPrinter();
    EXPECT_EQ(printer.name(), row.name);
  }
}

// The printer's own file is known by its device and inode, whatever name or link reaches it;
// another file, or any file while LPT1 is a print server, is not it.
TEST_F(PrinterChannel, DestinationIsKnownByDeviceAndInode) {
  const fs::path printerFile = dir / "printer.prn";
  const fs::path other = dir / "other.prn";
  support::writeFile(other, "x");
  fs::create_hard_link(other, dir / "other-link.prn");
  fs::create_symlink(printerFile, dir / "link.prn");
  struct Row {
    std::string lpt1;
    fs::path file;
    bool isDestination;
  };
  const Row rows[] = {
      {printerFile.string(), printerFile, true},
      {printerFile.string(), dir / "link.prn", true},
      {(dir / "other-link.prn").string(), other, true},
      {printerFile.string(), other, false},
      {"socket://127.0.0.1:" + std::to_string(support::unusedPort()), printerFile, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.lpt1 + " and " + row.file.string());
    useLpt1(row.lpt1);
    destinations::Destination& printer = destinations::openPrinter();
    struct stat st;
    ASSERT_EQ(stat(row.file.c_str(), &st), 0);
    EXPECT_EQ(printer.isOwnFile(st), row.isDestination);
  }
}

}  // namespace
