// qaxprint on real IPP printers: ippeveprinter, the IPP Everywhere printer of CUPS, started by the
// test for each document format on a port of its own on the loopback interface, keeping every
// document it receives. What a printer got is checked against the same job printed to a file,
// read back with tools of its own (pdftotext, libcups's raster reader), never with qaxprint's code.
// Runs under scripts/ipp-test-env.sh, which gives ippeveprinter its D-Bus bus and avahi-daemon.
#include <cups/cups.h>
#include <cups/raster.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "pages/page_layout.h"
#include "tests/e2e/harness.h"
#include "tests/support/fatal_report.h"
#include "tests/support/loopback.h"
#include "tests/support/qaxprint_screen.h"
#include "tests/support/test_files.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;
using support::isFatalReport;
using support::readFile;
using support::rowWith;
using support::showsOperatorPrompt;
using support::splitLines;
using support::unusedPort;
using support::writeFile;

constexpr auto kLong = seconds(60);
constexpr const char* kIppeveprinter = "/usr/sbin/ippeveprinter";
constexpr const char* kCupsd = "/usr/sbin/cupsd";
// The standard output of a program run without a shell, which must succeed.
std::string outputOf(const std::vector<std::string>& argv) {
  e2e::RunOptions options;
  options.argv = argv;
  e2e::DetachedResult r = e2e::runWithoutTerminal(options, kLong);
  EXPECT_EQ(r.exitCode, 0) << argv.front() << ": " << r.stderrText;
  return r.stdoutText;
}

// A server of the test's own (ippeveprinter, cupsd), stopped by its pid.
class ServerProcess {
 public:
  ServerProcess() = default;
  ~ServerProcess() { stop(); }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Starts `args` (its output to `output` where that is not empty) and waits up to 15 seconds
  // until `answers` says it is up: "" then, else why not, with the words of `log`, the server's
  // own log. `package` is the Debian package that has the program; `needs`, what it needs to
  // stay up.
  std::string start(std::vector<std::string> args, const std::string& output,
                    const std::string& package, const std::string& needs,
                    const std::function<bool()>& answers, const std::function<std::string()>& log) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!output.empty()) {
      posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                       0644);
      posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    const std::string& program = args.front();
    int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      pid_ = -1;
      return "cannot start " + program + ": " + std::strerror(rc) + " (Debian: " + package +
             "; scripts/install-deps.sh test installs it)";
    }
    auto deadline = std::chrono::steady_clock::now() + seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return program + " ended at start" + needs + ": " + log();
      }
      if (answers()) return "";
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return program + " does not answer: " + log();
  }

  void stop() {
    if (pid_ < 0) return;
    kill(pid_, SIGTERM);
    int status;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

struct QueuedJob {
  int id;             // job-id
  std::string name;   // job-name
  std::string user;   // job-originating-user-name
  int state;          // job-state
};

// True when the printer (or CUPS) at 127.0.0.1:port answers a Get-Printer-Attributes request.
bool printerAnswers(int port, const std::string& uri, const char* resource) {
  http_t* http = httpConnect2("127.0.0.1", port, nullptr, AF_INET, HTTP_ENCRYPTION_IF_REQUESTED,
                              1, 1000, nullptr);
  if (!http) return false;
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
  ipp_t* response = cupsDoRequest(http, request, resource);
  bool ok = response && ippFindAttribute(response, "printer-state", IPP_TAG_ENUM);
  ippDelete(response);
  httpClose(http);
  return ok;
}

// The jobs of a printer's queue, done or not, by a Get-Jobs request of libcups, oldest first.
std::vector<QueuedJob> jobsAt(int port, const std::string& uri, const char* resource) {
  std::vector<QueuedJob> found;
  http_t* http = httpConnect2("127.0.0.1", port, nullptr, AF_INET, HTTP_ENCRYPTION_IF_REQUESTED,
                              1, 5000, nullptr);
  if (!http) return found;
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
  // CUPS shows a job's name and owner to its owner only.
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
               cupsUser());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
  const char* wanted[] = {"job-id", "job-name", "job-originating-user-name", "job-state"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 4, nullptr,
                wanted);
  ipp_t* response = cupsDoRequest(http, request, resource);
  QueuedJob job{0, "", "", 0};
  for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
    const char* name = ippGetName(a);
    if (!name) {
      if (job.state) found.push_back(job);
      job = {0, "", "", 0};
      continue;
    }
    std::string_view n = name;
    if (n == "job-id") job.id = ippGetInteger(a, 0);
    if (n == "job-name") job.name = ippGetString(a, 0, nullptr);
    if (n == "job-originating-user-name") job.user = ippGetString(a, 0, nullptr);
    if (n == "job-state") job.state = ippGetInteger(a, 0);
  }
  if (job.state) found.push_back(job);
  std::sort(found.begin(), found.end(),
            [](const QueuedJob& a, const QueuedJob& b) { return a.id < b.id; });
  ippDelete(response);
  httpClose(http);
  return found;
}

// Runs a program without a shell; its exit code, with its output and then its errors in
// `output`.
int run(const std::vector<std::string>& args, std::string* output = nullptr) {
  e2e::RunOptions options;
  options.argv = args;
  e2e::DetachedResult r = e2e::runWithoutTerminal(options, kLong);
  if (output) *output = r.stdoutText + r.stderrText;
  return r.exitCode;
}

// One ippeveprinter: a real IPP Everywhere printer that takes one document format and keeps what
// it is sent in its spool folder. Stopped by its pid when the object goes.
class IppPrinter {
 public:
  // `command` does each job (ippeveprinter runs it on the document): at once by default, where a
  // pause would otherwise stand for the printing.
  IppPrinter(std::string format, int port, fs::path folder, std::string command = "/usr/bin/true")
      : format_(std::move(format)), command_(std::move(command)), port_(port),
        folder_(std::move(folder)) {
    fs::create_directories(spool());
  }

  // Starts the printer and waits until it answers; "" then, else why it did not come up.
  std::string start() {
    std::string port = std::to_string(port_);
    std::string log = (folder_ / "ippeveprinter.log").string();
    // No DNS-SD adverts (-r off).
    return server_.start(
        {kIppeveprinter, "-r", "off", "-k", "-c", command_, "-d", spool().string(), "-f", format_,
         "-p", port, "-n", "localhost", "qaxprint test " + port},
        log, "cups-ipp-utils",
        " (it needs a D-Bus system bus and avahi-daemon: run the test under "
        "scripts/ipp-test-env.sh)",
        [this] { return answers(); }, [log] { return readFile(log); });
  }

  void stop() { server_.stop(); }

  std::string uri() const { return "ipp://127.0.0.1:" + std::to_string(port_) + "/ipp/print"; }

  // The documents it was sent, in the order of their jobs.
  std::vector<fs::path> documents() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(spool()))
      if (entry.is_regular_file() &&
          entry.path().filename().string().find('-') != std::string::npos &&
          entry.file_size() > 0)
        found.push_back(entry.path());
    std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
      return std::stoi(a.filename().string()) < std::stoi(b.filename().string());
    });
    return found;
  }

  // The jobs in its queue, done or not.
  std::vector<QueuedJob> jobs() const;

 private:
  fs::path spool() const { return folder_ / "spool"; }

  bool answers() const { return printerAnswers(port_, uri(), "/ipp/print"); }

  std::string format_;
  std::string command_;
  int port_;
  fs::path folder_;
  ServerProcess server_;
};

// A CUPS scheduler of the test's own: cupsd on 127.0.0.1:port with its configuration, spool and
// state in `folder`, every operation allowed without a password, stopped by its pid. Its queues
// are raw ones that pass each document on to an IPP printer.
class CupsServer {
 public:
  CupsServer(int port, fs::path folder) : port_(port), folder_(std::move(folder)) {
    // cupsd's filters and backends run as the lp user: they must reach the spool.
    fs::permissions(folder_.parent_path(), fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add);
    for (const char* d : {"spool", "cache", "state", "log"}) fs::create_directories(folder_ / d);
    writeFile(folder_ / "cups-files.conf",
              "ServerRoot " + folder_.string() + "\nRequestRoot " + (folder_ / "spool").string() +
                  "\nTempDir " + (folder_ / "spool").string() + "\nCacheDir " +
                  (folder_ / "cache").string() + "\nStateDir " + (folder_ / "state").string() +
                  "\nErrorLog " + (folder_ / "log/error_log").string() + "\nAccessLog " +
                  (folder_ / "log/access_log").string() + "\nPageLog " +
                  (folder_ / "log/page_log").string() +
                  // The printcap too: the system's own lists the machine's queues, not ours.
                  "\nPrintcap " + (folder_ / "printcap").string() + "\n");
    writeFile(folder_ / "cupsd.conf",
              "Listen 127.0.0.1:" + std::to_string(port_) +
                  "\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                  "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                  "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
  }

  std::string start() {
    return server_.start({kCupsd, "-f", "-c", (folder_ / "cupsd.conf").string(), "-s",
                          (folder_ / "cups-files.conf").string()},
                         "", "cups-daemon", "", [this] { return answers(); },
                         [this] { return readFile(folder_ / "log/error_log"); });
  }

  void stop() { server_.stop(); }

  // A raw queue NAME that sends its jobs to `device`, enabled and accepting jobs; "" or lpadmin's
  // complaint.
  std::string addQueue(const std::string& name, const std::string& device) {
    std::string out;
    if (run({"lpadmin", "-h", server(), "-p", name, "-E", "-v", device}, &out) != 0) return out;
    return "";
  }
  std::string setDefault(const std::string& name) {
    std::string out;
    return run({"lpadmin", "-h", server(), "-d", name}, &out) == 0 ? "" : out;
  }

  std::string server() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string queueUri(const std::string& name) const {
    return "ipp://" + server() + "/printers/" + name;
  }
  std::vector<QueuedJob> jobs(const std::string& name) const {
    return jobsAt(port_, queueUri(name), ("/printers/" + name).c_str());
  }
  // What a client of this server needs in its environment: the server, and no other default
  // destination than the server's (no lpoptions of the user or the system).
  std::vector<std::string> clientEnvironment() const {
    return {"CUPS_SERVER=" + server(), "CUPS_SERVERROOT=" + folder_.string(),
            "HOME=" + folder_.string(), "LPDEST", "PRINTER"};
  }

 private:
  // Any IPP answer will do: a scheduler without printers has no default one to report.
  bool answers() const {
    http_t* http = httpConnect2("127.0.0.1", port_, nullptr, AF_INET,
                                HTTP_ENCRYPTION_IF_REQUESTED, 1, 1000, nullptr);
    if (!http) return false;
    ipp_t* response = cupsDoRequest(http, ippNewRequest(IPP_OP_CUPS_GET_PRINTERS), "/");
    bool ok = response != nullptr;
    ippDelete(response);
    httpClose(http);
    return ok;
  }

  int port_;
  fs::path folder_;
  ServerProcess server_;
};

// Waits up to `timeout` for `done` to hold.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// An IPP operation on a printer with ipptool, the way an administrator sends it; "" when the
// printer says it is done, else ipptool's report.
std::string ippOperation(const fs::path& dir, const std::string& operation,
                         const std::string& uri) {
  fs::path test = dir / "operation.test";
  writeFile(test,
            "{\n  NAME \"$op\"\n  OPERATION $op\n  GROUP operation-attributes-tag\n"
            "  ATTR charset attributes-charset utf-8\n"
            "  ATTR naturalLanguage attributes-natural-language en\n"
            "  ATTR uri printer-uri $uri\n  ATTR name requesting-user-name $user\n"
            "  STATUS successful-ok\n}\n");
  std::string out;
  return run({"ipptool", "-t", "-d", "op=" + operation, uri, test.string()}, &out) == 0 ? "" : out;
}

std::vector<QueuedJob> IppPrinter::jobs() const { return jobsAt(port_, uri(), "/ipp/print"); }

std::string userName() {
  const passwd* pw = getpwuid(getuid());
  return pw ? pw->pw_name : "";
}

// A listing of three pages and more: every kind of escape, overstrikes and set switches.
std::string longListing() {
  const char* lines[] = {
      "\\<< \\-> r h \\<< \\pi r SQ * h * \\>> \\>>", "  \"\\169 1993\" \\Ga\\Gb\\Gg \\.d",
      "  { 1 2 } \\<- \\x- \\PI \\v/ 'X' STO", "IF 1 2 \\<= THEN \\010 END \\162"};
  std::string text = "%%HP: T(3)A(R)F(.);\r\n/V LONG\r\n";
  for (int i = 0; i < 160; ++i) text += std::string(lines[i % 4]) + "\r\n";
  return text;
}

// qaxprint run in `dir` on listing `name` with LPT1=`lpt1` and the further variables `env`.
e2e::RunOptions qaxprintOptions(const fs::path& dir, const std::string& name,
                                const std::string& lpt1, const std::vector<std::string>& env = {}) {
  e2e::RunOptions o;
  o.argv = {e2e::programPath("qaxprint"), name};
  o.env = env;
  o.env.push_back("LPT1=" + lpt1);
  o.cwd = dir.string();
  return o;
}

// Runs qaxprint on listing `name` with LPT1 (and `env`) in a terminal of the harness; its exit
// code, with its screen and then its errors in `screen`.
int printListing(const fs::path& dir, const std::string& name, const std::string& lpt1,
                 std::string* screen = nullptr, const std::vector<std::string>& env = {}) {
  e2e::Session s(qaxprintOptions(dir, name, lpt1, env));
  int code = s.waitExit(kLong);
  if (screen) *screen = s.screenText() + "\n" + s.stderrText();
  return code;
}

// The text view of a stream, pages split at form feeds, as pclpreview shows it on letter paper.
std::vector<std::string> pagesOf(const std::string& text) {
  std::vector<std::string> pages(1);
  for (char c : text) {
    if (c == '\f')
      pages.emplace_back();
    else
      pages.back() += c;
  }
  return pages;
}

std::string withoutTrailingBlanks(const std::string& text) {
  std::string out;
  for (const std::string& line : splitLines(text, "\n")) {
    size_t end = line.find_last_not_of(' ');
    out += (end == std::string::npos ? "" : line.substr(0, end + 1)) + "\n";
  }
  return out;
}

// What the printer's PDF says, read back by pdftotext in its layout mode, which keeps the
// columns of a fixed-pitch page: each page ends with a form feed there, and lines lose their
// trailing blanks as pclpreview's text view does.
void expectPdfShowsTheTextView(const fs::path& document, const std::string& textView) {
  std::string read = outputOf({"pdftotext", "-layout", "-enc", "UTF-8", document.string(), "-"});
  std::vector<std::string> got = pagesOf(read);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back(), "");  // after the last page's form feed
  got.pop_back();
  std::vector<std::string> want = pagesOf(textView);
  ASSERT_EQ(got.size(), want.size()) << read;
  for (size_t i = 0; i < want.size(); ++i)
    EXPECT_EQ(withoutTrailingBlanks(got[i]), withoutTrailingBlanks(want[i])) << "page " << i + 1;
}

// The raster pages, read with libcups: letter size at a resolution the printer lists (300 dpi of
// its 300 and 600), 8-bit grey; ink in every line's band of the page where the text view has a
// character, from the text's first column on, and none where the line is blank.
void expectRasterShowsTheTextView(const fs::path& document, const std::string& textView) {
  int fd = open(document.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  cups_raster_t* raster = cupsRasterOpen(fd, CUPS_RASTER_READ);
  ASSERT_NE(raster, nullptr);
  std::vector<std::string> want = pagesOf(textView);
  const pages::PageGeometry letter = pages::geometryFor(pages::Paper::Letter);
  cups_page_header2_t h;
  size_t page = 0;
  for (; cupsRasterReadHeader2(raster, &h); ++page) {
    SCOPED_TRACE("page " + std::to_string(page + 1));
    EXPECT_EQ(h.HWResolution[0], 300u);
    EXPECT_EQ(h.HWResolution[1], 300u);
    EXPECT_EQ(h.cupsWidth, 2550u);   // 8.5 inches
    EXPECT_EQ(h.cupsHeight, 3300u);  // 11 inches
    EXPECT_EQ(h.cupsColorSpace, CUPS_CSPACE_SW);
    EXPECT_EQ(h.cupsBitsPerPixel, 8u);
    std::vector<unsigned char> pixels(size_t{h.cupsBytesPerLine} * h.cupsHeight);
    for (unsigned y = 0; y < h.cupsHeight; ++y)
      ASSERT_EQ(cupsRasterReadPixels(raster, &pixels[size_t{y} * h.cupsBytesPerLine],
                                     h.cupsBytesPerLine),
                h.cupsBytesPerLine);
    if (page >= want.size()) continue;
    double dots = 300.0 / 72;  // per point
    // The first inked column in rows [top, bottom); -1 for none.
    auto firstInk = [&](double top, double bottom) {
      int first = -1;
      for (int y = static_cast<int>(top * dots); y < static_cast<int>(bottom * dots); ++y)
        for (unsigned x = 0; x < h.cupsWidth; ++x)
          if (pixels[size_t(y) * h.cupsBytesPerLine + x] < 128 && (first < 0 || int(x) < first))
            first = static_cast<int>(x);
      return first;
    };
    std::vector<std::string> lines = splitLines(want[page], "\n");
    for (int line = 0; line < letter.lines; ++line) {
      std::string text = line < static_cast<int>(lines.size()) ? lines[size_t(line)] : "";
      size_t column = text.find_first_not_of(' ');
      double top = letter.topMargin + line * pages::kLinePitch;
      if (column == std::string::npos) {
        // Accents and descenders of the lines around stay out of its middle.
        EXPECT_EQ(firstInk(top + 3, top + 9), -1) << "line " << line + 1 << " is blank";
        continue;
      }
      int ink = firstInk(top, top + pages::kLinePitch);
      double x = (letter.leftEdge + double(column) * pages::kColumnPitch) * dots;
      EXPECT_GE(ink, static_cast<int>(x) - 2) << "line " << line + 1 << ": " << text;
      EXPECT_LT(ink, static_cast<int>(x + pages::kColumnPitch * dots))
          << "line " << line + 1 << ": " << text;
    }
  }
  EXPECT_EQ(page, want.size());
  cupsRasterClose(raster);
  close(fd);
}

class QaxprintIpp : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFile(dir_ / "DEMO.APP", readFile(fs::path(EXAMPLES_DIR) / "DEMO.APP"));
    writeFile(dir_ / "LONG.APP", longListing());
  }

  // The stream of a job printed to a file: what the DeskJet gets on the wire.
  std::string printedToFile(const std::string& name) {
    fs::path file = dir_ / (name + ".prn");
    fs::remove(file);  // a file stands for the printer by taking each run's job at its end
    std::string screen;
    EXPECT_EQ(printListing(dir_, name, file.string(), &screen), 0) << screen;
    return readFile(file);
  }

  std::string textViewOf(const std::string& stream) {
    fs::path file = dir_ / "stream.prn";
    writeFile(file, stream);
    return outputOf({e2e::programPath("pclpreview"), "--text", "--paper=letter", file.string()});
  }

  support::TempDir tempDir_{"qaxprint_ipp"};
  fs::path dir_ = tempDir_.path();
};

// Each format on a printer that takes only it: one job per listing, under the listing's name and
// the user's, its document checked against the same job printed to a file.
TEST_F(QaxprintIpp, EachDocumentFormat) {
  enum class Check { SameBytes, PdfText, RasterInk };
  struct Case {
    const char* format;
    Check check;
  };
  const Case cases[] = {
      {"application/vnd.hp-PCL", Check::SameBytes},
      {"application/pdf", Check::PdfText},
      {"image/pwg-raster", Check::RasterInk},
  };
  const char* listings[] = {"DEMO", "LONG"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    IppPrinter printer(c.format, unusedPort(), dir_ / c.format);
    std::string why = printer.start();
    ASSERT_EQ(why, "") << "the IPP printer did not start";
    for (size_t i = 0; i < std::size(listings); ++i) {
      std::string name = listings[i];
      SCOPED_TRACE(name);
      std::string screen;
      ASSERT_EQ(printListing(dir_, name, printer.uri(), &screen), 0) << screen;
      std::vector<fs::path> documents = printer.documents();
      ASSERT_EQ(documents.size(), i + 1);
      std::vector<QueuedJob> jobs = printer.jobs();
      ASSERT_EQ(jobs.size(), i + 1);
      EXPECT_EQ(jobs.back().name, name + ".APP");
      EXPECT_EQ(jobs.back().user, userName());
      EXPECT_EQ(jobs.back().state, IPP_JSTATE_COMPLETED);
      std::string stream = printedToFile(name);
      ASSERT_GT(stream.size(), 2u);
      switch (c.check) {
        case Check::SameBytes: EXPECT_TRUE(readFile(documents.back()) == stream); break;
        case Check::PdfText: expectPdfShowsTheTextView(documents.back(), textViewOf(stream)); break;
        case Check::RasterInk:
          expectRasterShowsTheTextView(documents.back(), textViewOf(stream));
          break;
      }
    }
  }
  // The long listing fills pages: the checks above went over more than one.
  EXPECT_GE(pagesOf(textViewOf(printedToFile("LONG"))).size(), 3u);
}

// A port where nobody listens is a printer that is not connected: the operator prompt. The
// printer switched on while the prompt waits is found at the next key, and the job is printed
// once, with the probe's single blank as its first byte.
TEST_F(QaxprintIpp, PrinterSwitchedOnAtThePrompt) {
  IppPrinter printer("application/vnd.hp-PCL", unusedPort(), dir_ / "printer");
  e2e::Session s(qaxprintOptions(dir_, "DEMO", printer.uri()));
  ASSERT_TRUE(s.waitUntil([&] { return showsOperatorPrompt(s); }, kLong)) << s.screenText();
  EXPECT_NE(s.rowText(19).find(": connection refused;"), std::string::npos)
      << s.screenText();
  s.type("x");  // still nobody there: the prompt comes back
  s.settle();
  ASSERT_TRUE(s.waitUntil([&] { return showsOperatorPrompt(s); }, kLong)) << s.screenText();
  ASSERT_EQ(printer.start(), "") << "the IPP printer did not start";
  s.type("x");
  ASSERT_EQ(s.waitExit(kLong), 0) << s.screenText() << s.stderrText();
  EXPECT_EQ(s.rowText(10), rowWith(19, "Printing the file : DEMO.APP"));
  std::vector<fs::path> documents = printer.documents();
  ASSERT_EQ(documents.size(), 1u);
  EXPECT_EQ(printer.jobs().size(), 1u);
  std::string stream = printedToFile("DEMO");
  EXPECT_EQ(stream.substr(0, 2), " \x1b");
  EXPECT_TRUE(readFile(documents.front()) == stream);
}

// CUPS destinations: by name, the user's default, and the queue's own IPP address. CUPS takes PDF
// (its raw queue names no PCL), and passes the document on to the printer behind it; each way
// gives one job under the listing's name at CUPS and at the printer.
TEST_F(QaxprintIpp, CupsDestinations) {
  IppPrinter printer("application/pdf", unusedPort(), dir_ / "printer");
  ASSERT_EQ(printer.start(), "") << "the IPP printer did not start";
  CupsServer cups(unusedPort(), dir_ / "cups");
  ASSERT_EQ(cups.start(), "") << "CUPS did not start";
  ASSERT_EQ(cups.addQueue("qaxq", printer.uri()), "");
  ASSERT_EQ(cups.setDefault("qaxq"), "");
  const std::string destinations[] = {"cups:qaxq", "cups:", cups.queueUri("qaxq")};
  std::string textView = textViewOf(printedToFile("DEMO"));
  for (size_t i = 0; i < std::size(destinations); ++i) {
    SCOPED_TRACE(destinations[i]);
    std::string screen;
    ASSERT_EQ(printListing(dir_, "DEMO", destinations[i], &screen, cups.clientEnvironment()), 0)
        << screen;
    std::vector<QueuedJob> jobs = cups.jobs("qaxq");
    ASSERT_EQ(jobs.size(), i + 1);
    EXPECT_EQ(jobs.back().name, "DEMO.APP");
    EXPECT_EQ(jobs.back().user, userName());
    // CUPS is done once the printer has the job; the printer itself prints at once.
    ASSERT_TRUE(eventually([&] { return printer.documents().size() == i + 1; }, kLong));
    EXPECT_EQ(printer.jobs().back().name, "DEMO.APP");
    expectPdfShowsTheTextView(printer.documents().back(), textView);
  }
}

// A CUPS queue that is stopped (an IPP Pause-Printer) or that does not accept jobs is a printer
// that is not connected: the prompt, again at each key while it stays so, with CUPS's command that
// gives the queue back; resumed, it prints the job once.
TEST_F(QaxprintIpp, StoppedOrRefusingPrinterGivesThePrompt) {
  struct Case {
    const char* off;  // the operation that takes the printer away
    const char* on;   // and the one that gives it back
    const char* why;  // in the hint line under the prompt, with its fix
  };
  const Case cases[] = {
      {"Pause-Printer", "Resume-Printer", "stopped; cupsenable qaxq"},
      {"CUPS-Reject-Jobs", "CUPS-Accept-Jobs", "it accepts no jobs; cupsaccept qaxq"},
  };
  IppPrinter printer("application/pdf", unusedPort(), dir_ / "printer");
  ASSERT_EQ(printer.start(), "") << "the IPP printer did not start";
  CupsServer cups(unusedPort(), dir_ / "cups");
  ASSERT_EQ(cups.start(), "") << "CUPS did not start";
  ASSERT_EQ(cups.addQueue("qaxq", printer.uri()), "");
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].off);
    ASSERT_EQ(ippOperation(dir_, cases[i].off, cups.queueUri("qaxq")), "");
    e2e::Session s(
        qaxprintOptions(dir_, "DEMO", cups.queueUri("qaxq"), cups.clientEnvironment()));
    ASSERT_TRUE(s.waitUntil([&] { return showsOperatorPrompt(s); }, kLong)) << s.screenText();
    s.type("x");
    s.settle();
    ASSERT_TRUE(s.waitUntil([&] { return showsOperatorPrompt(s); }, kLong)) << s.screenText();
    EXPECT_NE(s.rowText(19).find(std::string(": ") + cases[i].why + " "), std::string::npos)
        << s.screenText();
    EXPECT_EQ(cups.jobs("qaxq").size(), i);
    ASSERT_EQ(ippOperation(dir_, cases[i].on, cups.queueUri("qaxq")), "");
    s.type("x");
    ASSERT_EQ(s.waitExit(kLong), 0) << s.screenText() << s.stderrText();
    std::vector<QueuedJob> jobs = cups.jobs("qaxq");
    ASSERT_EQ(jobs.size(), i + 1);
    EXPECT_EQ(jobs.back().name, "DEMO.APP");
  }
}

// What the printer says about the job once it has the document: a job it aborts is a device
// write fault (160), a printer that runs out of paper is 159. The printer's command stands for
// the printing: it fails, or it reports the empty tray and takes its time.
TEST_F(QaxprintIpp, PrinterFaultsAfterTheDocument) {
  struct Case {
    const char* command;  // the printer's job command, a shell script
    int exitCode;
    const char* says;     // in qaxprint's line on standard error
  };
  const Case cases[] = {
      {"exit 1", 160, "the printer aborted the job"},
      {"echo 'STATE: +media-empty-error' >&2; sleep 5", 159, "is out of paper"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].command);
    fs::path command = dir_ / ("job" + std::to_string(i) + ".sh");
    writeFile(command, std::string("#!/bin/sh\n") + cases[i].command + "\n");
    fs::permissions(command, fs::perms::owner_all);
    IppPrinter printer("application/vnd.hp-PCL", unusedPort(), dir_ / command.stem(),
                       command.string());
    ASSERT_EQ(printer.start(), "") << "the IPP printer did not start";
    e2e::Session s(qaxprintOptions(dir_, "DEMO", printer.uri()));
    ASSERT_EQ(s.waitExit(kLong), cases[i].exitCode) << s.screenText() << s.stderrText();
    EXPECT_NE(s.stderrText().find(cases[i].says), std::string::npos) << s.stderrText();
    EXPECT_TRUE(isFatalReport(s.stdoutText(), cases[i].exitCode));
    // The screen stays as the job left it: rows 13 to 25 are not cleared by a way out.
    EXPECT_EQ(s.rowText(10), rowWith(19, "Printing the file : DEMO.APP"));
    EXPECT_EQ(printer.jobs().size(), 1u);
  }
}

// A printer prints one job at a time, and ippeveprinter answers a second job "busy": that run shows
// the prompt with "busy", and its job, sent again at the key once the first one is printed, comes
// out whole. While a job prints, row 13 says that it is with the printer, and in what state.
TEST_F(QaxprintIpp, SecondJobOnABusyPrinter) {
  const fs::path command = dir_ / "slow-job.sh";
  writeFile(command, "#!/bin/sh\nsleep 4\n");
  fs::permissions(command, fs::perms::owner_all);
  IppPrinter printer("application/vnd.hp-PCL", unusedPort(), dir_ / "printer", command.string());
  ASSERT_EQ(printer.start(), "") << "the IPP printer did not start";
  e2e::Session first(qaxprintOptions(dir_, "DEMO", printer.uri()));
  ASSERT_TRUE(first.waitUntil(
      [&] {
        return first.rowText(13).find("With the printer  : processing, ") != std::string::npos;
      },
      kLong))
      << first.screenText();
  e2e::Session second(qaxprintOptions(dir_, "LONG", printer.uri()));
  ASSERT_TRUE(second.waitUntil([&] { return showsOperatorPrompt(second); }, kLong))
      << second.screenText();
  EXPECT_NE(second.rowText(19).find(": busy;"), std::string::npos) << second.screenText();
  ASSERT_EQ(first.waitExit(kLong), 0) << first.screenText() << first.stderrText();
  second.type("x");
  ASSERT_EQ(second.waitExit(kLong), 0) << second.screenText() << second.stderrText();
  std::vector<fs::path> documents = printer.documents();
  ASSERT_EQ(documents.size(), 2u);
  EXPECT_TRUE(readFile(documents.front()) == printedToFile("DEMO"));
  EXPECT_TRUE(readFile(documents.back()) == printedToFile("LONG"));
  std::vector<QueuedJob> jobs = printer.jobs();
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs.back().name, "LONG.APP");
}

// ipp:// is a URL scheme: written in capitals it names the same printer, which gets the job with
// the scheme in small letters.
TEST_F(QaxprintIpp, SchemeInAnyLetterCase) {
  IppPrinter printer("application/vnd.hp-PCL", unusedPort(), dir_ / "printer");
  ASSERT_EQ(printer.start(), "") << "the IPP printer did not start";
  std::string uri = printer.uri();
  ASSERT_EQ(uri.substr(0, 6), "ipp://");
  std::string screen;
  ASSERT_EQ(printListing(dir_, "DEMO", "IPP://" + uri.substr(6), &screen), 0) << screen;
  std::vector<fs::path> documents = printer.documents();
  ASSERT_EQ(documents.size(), 1u);
  EXPECT_TRUE(readFile(documents.front()) == printedToFile("DEMO"));
}

// An address without a path is an IPP Everywhere printer's /ipp/print, where the job is printed;
// a path the printer does not know ends the program with error 2 and the advice to check the
// address, before a sheet is used.
TEST_F(QaxprintIpp, AddressWithoutAPathOrWithAWrongOne) {
  IppPrinter printer("application/vnd.hp-PCL", unusedPort(), dir_ / "printer");
  ASSERT_EQ(printer.start(), "") << "the IPP printer did not start";
  const std::string hostAndPort = printer.uri().substr(0, printer.uri().find('/', 6));
  for (const std::string& lpt1 : {hostAndPort, hostAndPort + "/"}) {
    SCOPED_TRACE(lpt1);
    std::string screen;
    ASSERT_EQ(printListing(dir_, "DEMO", lpt1, &screen), 0) << screen;
  }
  ASSERT_EQ(printer.documents().size(), 2u);
  EXPECT_TRUE(readFile(printer.documents().back()) == printedToFile("DEMO"));
  e2e::Session s(qaxprintOptions(dir_, "DEMO", hostAndPort + "/ipp/nothing"));
  ASSERT_EQ(s.waitExit(kLong), 2) << s.screenText() << s.stderrText();
  EXPECT_NE(s.stderrText().find("check the printer's address in LPT1"), std::string::npos)
      << s.stderrText();
  EXPECT_EQ(printer.jobs().size(), 2u);
}

// A printer that takes none of the formats qaxprint makes ends the program at start, before its
// first screen, with a line that names what the printer takes; it gets no job.
TEST_F(QaxprintIpp, PrinterThatTakesNoneOfOurFormatsIsFatalAtStart) {
  IppPrinter printer("image/jpeg", unusedPort(), dir_ / "printer");
  ASSERT_EQ(printer.start(), "") << "the IPP printer did not start";
  e2e::Session s(qaxprintOptions(dir_, "DEMO", printer.uri()));
  ASSERT_EQ(s.waitExit(kLong), 162) << s.screenText() << s.stderrText();
  EXPECT_NE(s.stderrText().find("takes none of PCL, PDF and PWG raster; it takes "),
            std::string::npos)
      << s.stderrText();
  EXPECT_NE(s.stderrText().find("image/jpeg"), std::string::npos) << s.stderrText();
  EXPECT_EQ(s.screenText().find("File:"), std::string::npos) << s.screenText();
  EXPECT_TRUE(printer.jobs().empty());
}

// ipps:// is IPP over TLS: ippeveprinter speaks it (with a certificate of its own, trusted on
// first use), and prints the stream byte for byte. A server that speaks no TLS (it hangs up at
// once) ends the program with a line that says what to do.
TEST_F(QaxprintIpp, IppOverTls) {
  IppPrinter printer("application/vnd.hp-PCL", unusedPort(), dir_ / "printer");
  ASSERT_EQ(printer.start(), "") << "the IPP printer did not start";
  std::string tlsUri = printer.uri();
  tlsUri.replace(0, 3, "ipps");
  // The user's trusted certificates are kept under HOME.
  std::vector<std::string> env = {"HOME=" + dir_.string()};
  std::string screen;
  ASSERT_EQ(printListing(dir_, "DEMO", tlsUri, &screen, env), 0) << screen;
  ASSERT_EQ(printer.documents().size(), 1u);
  EXPECT_TRUE(readFile(printer.documents().front()) == printedToFile("DEMO"));

  int port = 0;
  int server = support::listenOnLoopback(port, 8);
  ASSERT_GE(server, 0);
  std::thread hangUp([server] {
    for (int c; (c = accept(server, nullptr, nullptr)) >= 0;) close(c);
  });
  e2e::Session s(
      qaxprintOptions(dir_, "DEMO", "ipps://127.0.0.1:" + std::to_string(port) + "/ipp/print",
                      {"HOME=" + dir_.string()}));
  EXPECT_EQ(s.waitExit(kLong), 162) << s.screenText();
  EXPECT_NE(s.stderrText().find("cannot make a secure (TLS) connection to the printer"),
            std::string::npos)
      << s.stderrText();
  EXPECT_NE(s.stderrText().find("ipp:// instead of ipps://"), std::string::npos);
  shutdown(server, SHUT_RDWR);  // ends the accept loop
  hangUp.join();
  close(server);
}

}  // namespace
