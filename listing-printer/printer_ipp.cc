#include "listing-printer/printer_ipp.h"

#include <cups/cups.h>
#include <cups/raster.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "os/system.h"
#include "os/text.h"
#include "pclpreview/cairo_render.h"
#include "pclpreview/paper.h"
#include "pclpreview/png_pages.h"
#include "pclpreview/preview.h"

namespace printer::ipp {
namespace {

// How often the printer is asked about the job while it prints it.
constexpr int kCompletionPollMs = 200;

// DOS error numbers of the failures that end the program.
constexpr int kNotFound = 2;          // an address that names no printer
constexpr int kAccessDenied = 5;      // a password the printer asks for
constexpr int kOutOfPaper = 159;
constexpr int kWriteFault = 160;      // a printer gone mid-job, a job it aborted or refused
constexpr int kGeneralFailure = 162;  // TLS, a printer that takes none of our formats

enum class Format : uint8_t { Pcl, Pdf, Raster };

// The document formats qaxprint makes, the first the printer takes being used: the stream itself,
// else the page as the DeskJet prints it. Columns: MIME type, format.
struct FormatRow {
  const char* mimeType;
  Format format;
};
constexpr FormatRow kFormats[] = {
    {"application/vnd.hp-PCL", Format::Pcl},
    {"application/pdf", Format::Pdf},
    {"image/pwg-raster", Format::Raster},
};
static_assert(std::size(kFormats) == 3);

// The papers the layout knows, by their IPP media names. Columns: PWG media name, paper.
struct MediaRow {
  const char* pwgName;
  pclpreview::Paper paper;
};
constexpr MediaRow kMedia[] = {
    {"iso_a4_210x297mm", pclpreview::Paper::A4},
    {"na_letter_8.5x11in", pclpreview::Paper::Letter},
};
static_assert(std::size(kMedia) == 2);

// The printer attributes the probe reads.
constexpr const char* kPrinterAttributes[] = {
    "printer-state",
    "printer-state-reasons",
    "printer-is-accepting-jobs",
    "document-format-supported",
    "media-default",
    "pwg-raster-document-resolution-supported",
    "pwg-raster-document-type-supported",
};
static_assert(std::size(kPrinterAttributes) == 7);

// A raster page at this resolution when the printer lists it: text at 10 characters per inch is
// sharp, and a page is a quarter of one at 600 dpi.
constexpr int kPreferredDotsPerInch = 300;

struct IppState {
  std::string name;                     // LPT1 as messages name it
  bool fromCups = false;                // cups:NAME or cups:
  std::string cupsName;                 // NAME of cups:NAME; empty for the default destination
  cups_dest_t* dest = nullptr;          // the CUPS destination, once found
  std::string host;                     // the printer's host (ipp://, ipps://)
  int port = 631;                       // its port
  bool tls = false;                     // ipps://
  std::string uri;                      // printer-uri of the requests
  std::string resource;                 // the HTTP path the requests go to
  http_t* http = nullptr;               // the connection; null while not connected
  std::string reason;                   // why the printer is not connected
  int probeTimeoutMs = 0;               // for the printer's answer at the probe
  int jobTimeoutMs = 0;                 // for the printer to take more of the job
  void (*beforeBlocking)() = nullptr;   // the caller's work before the wait for the job's answer
  std::string jobName = "qaxprint";     // job-name
  Format format = Format::Pcl;          // the document format chosen
  pclpreview::Paper paper = pclpreview::Paper::A4;  // the sheet the pages are laid out on
  int dotsPerInch = kPreferredDotsPerInch;          // of raster pages
  const char* rasterType = "sgray_8";   // 8-bit grey, or "srgb_8" where the printer lists only it
  bool jobStarted = false;              // the Print-Job request is being sent
  pclpreview::LayoutRunPtr layout;      // the stream laid out (PDF, raster)
  pclpreview::CairoOutput cairo;        // the pages drawn (PDF, raster)
  cups_raster_t* raster = nullptr;      // the PWG raster stream
  cups_page_header2_t header;           // every raster page's header
  std::vector<unsigned char> row;       // one raster line
};
IppState ipp;

// qaxprint cannot ask for a password on its screen: a printer that wants one is refused it.
const char* noPassword(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

// A printer that takes nothing for the job's time-out is given up.
int giveUp(http_t*, void*) { return 0; }

[[noreturn]] void fatal(int dos, const std::string& what, std::string_view hint,
                        os::CodeLocation where = os::codeLocation()) {
  os::fatalIoError(dos, what, 0, where, hint);
}

bool authenticationFailed() {
  ipp_status_t status = cupsLastError();
  return status == IPP_STATUS_ERROR_NOT_AUTHORIZED || status == IPP_STATUS_ERROR_FORBIDDEN ||
         status == IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED ||
         (ipp.http && httpGetStatus(ipp.http) == HTTP_STATUS_UNAUTHORIZED);
}

[[noreturn]] void authenticationFatal() {
  fatal(kAccessDenied,
        "the printer " + ipp.name + " asks for a user name and password: " + cupsLastErrorString(),
        "print through a CUPS queue that may print there (LPT1=cups:NAME), or allow printing "
        "without a password on the printer");
}

[[noreturn]] void tlsFatal() {
  fatal(kGeneralFailure,
        "cannot make a secure (TLS) connection to the printer " + ipp.name + ": " +
            cupsLastErrorString(),
        "check the printer's address; a printer without TLS is reached with ipp:// instead of "
        "ipps://");
}

// A printer that cannot be reached, in the operator's words, by the errno that said so.
// Columns: errno, words.
struct ReasonRow {
  int err;
  const char* words;
};
constexpr ReasonRow kReasons[] = {
    {ECONNREFUSED, "connection refused"},
    {ETIMEDOUT, "no answer"},
    {EHOSTUNREACH, "the printer cannot be reached"},
    {EHOSTDOWN, "the printer is down"},
    {ENETUNREACH, "the network cannot be reached"},
    {ENETDOWN, "the network is down"},
};
static_assert(std::size(kReasons) == 6);

// Why the printer's first address takes no connection: libcups says "host is down" for all.
std::string whyUnreachable(const struct addrinfo* address) {
  int fd = socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                  address->ai_protocol);
  int err = fd < 0 ? errno : 0;
  if (fd >= 0 && connect(fd, address->ai_addr, address->ai_addrlen) < 0) {
    err = errno;
    struct pollfd p = {fd, POLLOUT, 0};
    if (err == EINPROGRESS) {
      err = ETIMEDOUT;
      socklen_t len = sizeof err;
      if (poll(&p, 1, ipp.probeTimeoutMs) == 1 &&
          getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) < 0)
        err = errno;
    }
  }
  if (fd >= 0) close(fd);
  for (const ReasonRow& row : kReasons)
    if (row.err == err) return row.words;
  return "the printer does not answer";
}

void disconnect() {
  if (!ipp.http) return;
  httpClose(ipp.http);
  ipp.http = nullptr;
}

// The address of ipp:// and ipps://; the program ends on one that names no printer.
void parseUri(std::string_view lpt1) {
  char scheme[32], user[256], host[256], resource[1024];
  int port = 0;
  // The requests name the printer with the scheme in small letters, as printers expect it.
  size_t schemeEnd = lpt1.find("://");
  std::string uri =
      os::asciiLowered(lpt1.substr(0, schemeEnd)) + std::string(lpt1.substr(schemeEnd));
  if (httpSeparateURI(HTTP_URI_CODING_ALL, uri.c_str(), scheme, sizeof scheme, user, sizeof user,
                      host, sizeof host, &port, resource, sizeof resource) < HTTP_URI_STATUS_OK ||
      !*host)
    fatal(kNotFound, "LPT1 is not a printer's address: " + uri,
          "write it as ipp://host[:port]/path, such as ipp://printer.local/ipp/print");
  ipp.host = host;
  ipp.port = port;
  ipp.tls = std::string_view(scheme) == "ipps";
  ipp.resource = resource;
  ipp.uri = uri;
}

// The CUPS destination of cups:NAME or cups:, looked up again until CUPS answers.
bool findCupsDestination() {
  if (ipp.dest) return true;
  const char* name = ipp.cupsName.empty() ? nullptr : ipp.cupsName.c_str();
  ipp.dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name, nullptr);
  if (ipp.dest) {
    const char* uri = cupsGetOption("printer-uri-supported", ipp.dest->num_options,
                                    ipp.dest->options);
    ipp.uri = uri ? uri : "ipp://localhost/printers/" + std::string(ipp.dest->name);
    return true;
  }
  if (authenticationFailed()) authenticationFatal();
  ipp_status_t status = cupsLastError();
  if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status == IPP_STATUS_ERROR_INTERNAL) {
    ipp.reason = "CUPS does not answer";
    return false;
  }
  if (name)
    fatal(kNotFound, "CUPS has no printer named " + ipp.cupsName,
          "lpstat -e lists the names of the printers CUPS knows");
  fatal(kNotFound, "CUPS has no default printer for you",
        "choose one with lpoptions -d NAME, or name one in LPT1=cups:NAME");
}

// A connection to the printer; false, with the reason, while it cannot be reached.
bool connect(bool atStart) {
  if (ipp.http) return true;
  if (ipp.fromCups) {
    if (!findCupsDestination()) return false;
    char resource[1024];
    ipp.http = cupsConnectDest(ipp.dest, CUPS_DEST_FLAGS_NONE, ipp.probeTimeoutMs, nullptr,
                               resource, sizeof resource, nullptr, nullptr);
    if (!ipp.http) {
      ipp.reason = "the printer does not answer";
      return false;
    }
    ipp.resource = resource;
  } else {
    // A name that the name service does not know is LPT1's mistake, found at start.
    struct addrinfo hints = {};
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo* found = nullptr;
    std::string port = std::to_string(ipp.port);
    int rc = getaddrinfo(ipp.host.c_str(), port.c_str(), &hints, &found);
    if (rc != 0) {
      if (atStart && rc != EAI_AGAIN)
        fatal(kNotFound, "cannot find the printer " + ipp.name + ": " + gai_strerror(rc),
              "check the printer's name in LPT1");
      ipp.reason = "its name is not found now";
      return false;
    }
    ipp.http = httpConnect2(ipp.host.c_str(), ipp.port, nullptr, AF_UNSPEC,
                            HTTP_ENCRYPTION_IF_REQUESTED, 1, ipp.probeTimeoutMs, nullptr);
    if (!ipp.http) ipp.reason = whyUnreachable(found);
    freeaddrinfo(found);
    if (!ipp.http) return false;
    // TLS only once the printer answers, so that a printer that is off is not taken for one
    // whose TLS fails.
    if (ipp.tls && httpEncryption(ipp.http, HTTP_ENCRYPTION_ALWAYS) != 0) tlsFatal();
  }
  httpSetTimeout(ipp.http, ipp.jobTimeoutMs / 1000.0, giveUp, nullptr);
  return true;
}

ipp_t* newRequest(ipp_op_t operation) {
  ipp_t* request = ippNewRequest(operation);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, ipp.uri.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
               cupsUser());
  return request;
}

// A request and its answer; null when the printer cannot be reached. A refusal other than a
// password or TLS ends the program: the address names no printer that qaxprint can use.
ipp_t* ask(ipp_t* request) {
  ipp_t* response = cupsDoRequest(ipp.http, request, ipp.resource.c_str());
  ipp_status_t status = cupsLastError();
  if (authenticationFailed()) authenticationFatal();
  if (status == IPP_STATUS_ERROR_CUPS_PKI) tlsFatal();
  if (!response || status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE ||
      status == IPP_STATUS_ERROR_INTERNAL) {
    ippDelete(response);
    ipp.reason = "the printer does not answer";
    return nullptr;
  }
  if (status > IPP_STATUS_OK_EVENTS_COMPLETE) {
    ippDelete(response);
    fatal(kNotFound, "the printer " + ipp.name + " says: " + cupsLastErrorString(),
          "check the printer's address in LPT1");
  }
  return response;
}

ipp_t* printerAttributes() {
  ipp_t* request = newRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(std::size(kPrinterAttributes)), nullptr, kPrinterAttributes);
  return ask(request);
}

bool hasValue(ipp_attribute_t* attr, std::string_view value) {
  for (int i = 0; i < ippGetCount(attr); ++i)
    if (const char* v = ippGetString(attr, i, nullptr); v && value == v) return true;
  return false;
}

// The raster resolution: 300 dpi where listed, else the lowest above it, else the highest. Only
// square resolutions in dots per inch count, as IPP Everywhere printers list them.
int rasterResolution(ipp_attribute_t* listed) {
  int best = 0;
  for (int i = 0; i < ippGetCount(listed); ++i) {
    ipp_res_t units;
    int y;
    int x = ippGetResolution(listed, i, &y, &units);
    if (units != IPP_RES_PER_INCH || x != y) continue;
    bool better = best == 0 || (x >= kPreferredDotsPerInch
                                    ? best < kPreferredDotsPerInch || x < best
                                    : best < kPreferredDotsPerInch && x > best);
    if (better) best = x;
  }
  return best > 0 ? best : kPreferredDotsPerInch;
}

// The document format and, for pages, the paper and the raster's resolution and colours.
void chooseFormat(ipp_t* attrs) {
  ipp_attribute_t* formats = ippFindAttribute(attrs, "document-format-supported",
                                              IPP_TAG_MIMETYPE);
  const FormatRow* chosen = nullptr;
  for (const FormatRow& row : kFormats)
    if (!chosen && hasValue(formats, row.mimeType)) chosen = &row;
  if (!chosen) {
    std::string offered;
    for (int i = 0; i < ippGetCount(formats); ++i)
      offered += (i ? ", " : "") + std::string(ippGetString(formats, i, nullptr));
    fatal(kGeneralFailure,
          "the printer " + ipp.name + " takes none of PCL, PDF and PWG raster; it takes " +
              (offered.empty() ? "no format it names" : offered),
          "print on another printer, or through a CUPS queue with a driver for it");
  }
  ipp.format = chosen->format;
  ipp.paper = pclpreview::systemPaper().value_or(pclpreview::Paper::A4);
  ipp_attribute_t* media = ippFindAttribute(attrs, "media-default", IPP_TAG_ZERO);
  for (const MediaRow& row : kMedia)
    if (hasValue(media, row.pwgName)) ipp.paper = row.paper;
  ipp.dotsPerInch = rasterResolution(
      ippFindAttribute(attrs, "pwg-raster-document-resolution-supported", IPP_TAG_RESOLUTION));
  ipp_attribute_t* types = ippFindAttribute(attrs, "pwg-raster-document-type-supported",
                                            IPP_TAG_KEYWORD);
  ipp.rasterType = !hasValue(types, "sgray_8") && hasValue(types, "srgb_8") ? "srgb_8" : "sgray_8";
}

// Not connected: stopped (printer-state 5), or not accepting jobs.
bool readyForJob(ipp_t* attrs) {
  ipp_attribute_t* state = ippFindAttribute(attrs, "printer-state", IPP_TAG_ENUM);
  if (state && ippGetInteger(state, 0) == IPP_PSTATE_STOPPED) {
    ipp.reason = "stopped";
    return false;
  }
  ipp_attribute_t* accepting = ippFindAttribute(attrs, "printer-is-accepting-jobs",
                                                IPP_TAG_BOOLEAN);
  if (accepting && !ippGetBoolean(accepting, 0)) {
    ipp.reason = "it accepts no jobs";
    return false;
  }
  return true;
}

[[noreturn]] void jobFault(const std::string& what, os::CodeLocation where,
                          std::string_view hint = "check that the printer is switched on and "
                                                  "connected") {
  fatal(kWriteFault, "cannot print on the printer " + ipp.name + ": " + what, hint, where);
}

// One piece of the document on its way; the printer that went away, or refused the job while it
// came, ends the program. A refusal shows as the connection it closes: looking for an early answer
// before every write (as cupsWriteRequestData does) would double the system calls of a PCL job.
void writeDocument(const void* data, size_t length, os::CodeLocation where) {
  if (length == 0) return;
  if (httpWrite2(ipp.http, static_cast<const char*>(data), length) < 0) {
    int err = httpError(ipp.http);
    ipp_t* answer = cupsGetResponse(ipp.http, ipp.resource.c_str());
    if (authenticationFailed()) authenticationFatal();
    bool refused = answer && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE;
    ippDelete(answer);
    jobFault(refused ? std::string("the printer refused the job: ") + cupsLastErrorString()
                     : std::string("the connection failed: ") + std::strerror(err),
             where);
  }
}

// Passes what was written on at once: a write operation does not wait in the program.
void flushDocument(os::CodeLocation where) {
  if (httpFlushWrite(ipp.http) < 0)
    jobFault(std::string("the connection failed: ") + std::strerror(httpError(ipp.http)), where);
}

ssize_t writeRaster(void*, unsigned char* data, size_t length) {
  writeDocument(data, length, os::codeLocation());
  return static_cast<ssize_t>(length);
}

void sendPdfPage(const pclpreview::Page& page) {
  pclpreview::renderPage(ipp.cairo, page);
  flushDocument(os::codeLocation());
}

void sendRasterPage(const pclpreview::Page& page) {
  cairo_surface_t* image = pclpreview::pageImage(
      ipp.cairo, page, static_cast<int>(ipp.header.cupsWidth),
      static_cast<int>(ipp.header.cupsHeight), ipp.dotsPerInch);
  if (!cupsRasterWriteHeader2(ipp.raster, &ipp.header))
    jobFault("cannot write a raster page", os::codeLocation());
  const unsigned char* data = cairo_image_surface_get_data(image);
  int stride = cairo_image_surface_get_stride(image);
  bool oneChannel = ipp.header.cupsColorSpace == CUPS_CSPACE_SW;
  size_t width = ipp.header.cupsWidth;
  unsigned char* out = ipp.row.data();
  for (unsigned y = 0; y < ipp.header.cupsHeight; ++y) {
    // The page image is one byte of ink a dot; a raster page holds grey, 255 for white, and an
    // RGB page the same grey three times a dot, spread from the line's end so that none is lost.
    pclpreview::inkToGrey(data + y * static_cast<size_t>(stride), out, width);
    if (!oneChannel)
      for (size_t x = width; x-- > 0;) out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = out[x];
    if (cupsRasterWritePixels(ipp.raster, out, ipp.header.cupsBytesPerLine) == 0)
      jobFault("cannot write a raster page", os::codeLocation());
  }
  cairo_surface_destroy(image);
  flushDocument(os::codeLocation());
}

// What the document needs before its first byte: the page drawing for PDF and raster.
void startDocument() {
  if (ipp.format == Format::Pcl) return;
  pclpreview::PageGeometry geometry = pclpreview::geometryFor(ipp.paper);
  ipp.layout = pclpreview::startLayoutRun(geometry);
  if (ipp.format == Format::Pdf) {
    pclpreview::openCairoStream(ipp.cairo, ipp.name, geometry,
                                [](std::span<const unsigned char> piece) {
                                  writeDocument(piece.data(), piece.size(), os::codeLocation());
                                });
    return;
  }
  pclpreview::openCairoOutput(ipp.cairo, pclpreview::ImageKind::Image, ipp.name, geometry);
  const char* mediaName = kMedia[0].pwgName;
  for (const MediaRow& row : kMedia)
    if (row.paper == ipp.paper) mediaName = row.pwgName;
  if (!cupsRasterInitPWGHeader(&ipp.header, pwgMediaForPWG(mediaName), ipp.rasterType,
                               ipp.dotsPerInch, ipp.dotsPerInch, "one-sided", nullptr))
    fatal(kGeneralFailure,
          "cannot make a raster page header: " + std::string(cupsLastErrorString()), {});
  ipp.row.resize(ipp.header.cupsBytesPerLine);
  ipp.raster = cupsRasterOpenIO(writeRaster, nullptr, CUPS_RASTER_WRITE_PWG);
  if (!ipp.raster) fatal(kGeneralFailure, "cannot start the raster document", {});
}

// Print-Job, its document to follow in pieces.
bool startJob() {
  ipp_t* request = newRequest(IPP_OP_PRINT_JOB);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr,
               ipp.jobName.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
               kFormats[static_cast<size_t>(ipp.format)].mimeType);
  http_status_t status = cupsSendRequest(ipp.http, request, ipp.resource.c_str(),
                                         CUPS_LENGTH_VARIABLE);
  ippDelete(request);
  if (status == HTTP_STATUS_CONTINUE) {
    ipp.jobStarted = true;
    return true;
  }
  if (authenticationFailed()) authenticationFatal();
  if (cupsLastError() == IPP_STATUS_ERROR_CUPS_PKI) tlsFatal();
  ipp.reason = "it does not take the job";
  return false;
}

// PCL goes out through the connection's own buffer, a chunk each time it fills and the rest at the
// document's end: the stream comes a few bytes at a time, and a chunk each would cost three system
// calls a glyph.
void sendBytes(std::string_view bytes, os::CodeLocation where) {
  if (ipp.format == Format::Pcl) {
    writeDocument(bytes.data(), bytes.size(), where);
    return;
  }
  auto sink = ipp.format == Format::Pdf ? sendPdfPage : sendRasterPage;
  pclpreview::feedLayoutRun(
      *ipp.layout, {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, sink);
}

// The document's end: the last page drawn, the PDF's or raster's tail written.
void endDocument() {
  if (ipp.format == Format::Pcl) return;
  auto sink = ipp.format == Format::Pdf ? sendPdfPage : sendRasterPage;
  pclpreview::finishLayoutRun(*ipp.layout, sink);
  if (ipp.raster) cupsRasterClose(ipp.raster);
  ipp.raster = nullptr;
  pclpreview::closeCairoOutput(ipp.cairo);
}

bool reportsMediaOut(ipp_attribute_t* reasons) {
  for (int i = 0; i < ippGetCount(reasons); ++i) {
    std::string_view r = ippGetString(reasons, i, nullptr);
    if ((r.starts_with("media-empty") || r.starts_with("media-needed")) &&
        !r.ends_with("-report"))
      return true;
  }
  return false;
}

// Until the printer has printed the job, or reports why it does not, or the time-out passes: the
// printer has the document then, and will print it.
void waitForJob(int jobId, os::CodeLocation where) {
  int64_t deadline = os::monotonicMs() + 2 * int64_t{ipp.jobTimeoutMs};
  for (;;) {
    ipp_t* request = newRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
    ipp_t* job = ask(request);
    if (!job) jobFault("it went away before it printed the job", where);
    ipp_attribute_t* stateAttr = ippFindAttribute(job, "job-state", IPP_TAG_ENUM);
    int state = stateAttr ? ippGetInteger(stateAttr, 0) : IPP_JSTATE_PENDING;
    ippDelete(job);
    if (state == IPP_JSTATE_COMPLETED) return;
    if (state == IPP_JSTATE_ABORTED || state == IPP_JSTATE_CANCELED)
      jobFault(state == IPP_JSTATE_ABORTED ? "the printer aborted the job"
                                           : "the job was canceled at the printer",
               where, "the printer's panel or its web page tells why");
    ipp_t* printer = printerAttributes();
    if (!printer) jobFault("it went away before it printed the job", where);
    bool mediaOut =
        reportsMediaOut(ippFindAttribute(printer, "printer-state-reasons", IPP_TAG_KEYWORD));
    ippDelete(printer);
    if (mediaOut)
      fatal(kOutOfPaper, "the printer " + ipp.name + " is out of paper",
            "load paper: the printer prints the job then", where);
    if (state == IPP_JSTATE_STOPPED || os::monotonicMs() >= deadline) return;
    poll(nullptr, 0, kCompletionPollMs);
  }
}

}  // namespace

// ipp:// and ipps:// are URL schemes, taken in any letter case as socket:// is.
bool isIppDestination(std::string_view lpt1) {
  return os::startsWithIgnoringCase(lpt1, "ipp://") ||
         os::startsWithIgnoringCase(lpt1, "ipps://") || lpt1.starts_with("cups:");
}

void open(std::string_view lpt1, int probeTimeoutMs, int jobTimeoutMs,
          void (*beforeBlocking)()) {
  cupsSetPasswordCB2(noPassword, nullptr);
  ipp.probeTimeoutMs = probeTimeoutMs;
  ipp.jobTimeoutMs = jobTimeoutMs;
  ipp.beforeBlocking = beforeBlocking;
  ipp.name = lpt1;
  ipp.fromCups = lpt1.starts_with("cups:");
  if (ipp.fromCups)
    ipp.cupsName = lpt1.substr(5);
  else
    parseUri(lpt1);
  if (!connect(true)) return;
  ipp_t* attrs = printerAttributes();
  if (attrs) chooseFormat(attrs);
  ippDelete(attrs);
  // Asked again at the probe: the printer may change its mind while the name is typed.
  disconnect();
}

void setJobName(std::string_view name) { ipp.jobName = name; }

bool probeWrite(std::string_view bytes) {
  if (!connect(false)) return false;
  ipp_t* attrs = printerAttributes();
  if (!attrs || !readyForJob(attrs)) {
    ippDelete(attrs);
    disconnect();
    return false;
  }
  chooseFormat(attrs);
  ippDelete(attrs);
  if (!startJob()) {
    disconnect();
    return false;
  }
  ipp.reason.clear();
  startDocument();
  sendBytes(bytes, os::codeLocation());
  return true;
}

void send(std::string_view bytes, os::CodeLocation where) {
  if (!ipp.jobStarted) jobFault("it is not connected", where);
  sendBytes(bytes, where);
}

void finish(os::CodeLocation where) {
  if (!ipp.jobStarted) return;
  endDocument();
  flushDocument(where);
  // The printer has the whole document once it answers the request.
  if (ipp.beforeBlocking) ipp.beforeBlocking();
  ipp_t* response = cupsGetResponse(ipp.http, ipp.resource.c_str());
  ipp.jobStarted = false;
  if (authenticationFailed()) authenticationFatal();
  if (!response || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
    ippDelete(response);
    int err = httpError(ipp.http);
    jobFault(err != 0 ? std::string("the connection failed: ") + std::strerror(err)
                      : std::string("the printer refused the job: ") + cupsLastErrorString(),
             where);
  }
  ipp_attribute_t* id = ippFindAttribute(response, "job-id", IPP_TAG_INTEGER);
  int jobId = id ? ippGetInteger(id, 0) : 0;
  ippDelete(response);
  if (jobId > 0) waitForJob(jobId, where);
  disconnect();
  if (ipp.dest) cupsFreeDests(1, ipp.dest);
  ipp.dest = nullptr;
}

const std::string& notConnectedReason() { return ipp.reason; }

}  // namespace printer::ipp
