// The IPP destination: the probe that starts the job, the document fed to its encoder, and the
// wait until the printer has printed the job.
#include "destinations/ipp_destination.h"

#include <cups/cups.h>
#include <poll.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "destinations/document_encoder.h"
#include "destinations/ipp_connection.h"
#include "os/doserror.h"
#include "os/system.h"
#include "os/text.h"
#include "pages/paper.h"

namespace destinations {
namespace {

// How often the printer is asked about the job while it prints it.
constexpr int kCompletionPollMs = 200;

// A raster page at this resolution when the printer lists it: text at 10 characters per inch is
// sharp, and a page is a quarter of one at 600 dpi. Else the nearest one between the other two:
// below, a glyph is a few dots; above, a page image takes hundreds of megabytes.
constexpr int kPreferredDotsPerInch = 300;
constexpr int kFewestDotsPerInch = 72;
constexpr int kMostDotsPerInch = 1200;

// The document formats qaxprint makes, the first the printer takes being used: the stream itself,
// else the page as the DeskJet prints it. Columns: MIME type, the encoder that makes it, whether
// its pages need a resolution the printer takes.
struct FormatRow {
  const char* mimeType;
  std::unique_ptr<DocumentEncoder> (*makeEncoder)(const PageOptions&, DocumentChannel&);
  bool needsResolution;
};
constexpr FormatRow kFormats[] = {
    {kPclFormat, makePclEncoder, false},
    {kPdfFormat, makePdfEncoder, false},
    {kRasterFormat, makeRasterEncoder, true},
};
static_assert(std::size(kFormats) == 3);

// The reasons a printer that answers is not ready for a job.
constexpr std::string_view kStopped = "stopped";
constexpr std::string_view kNotAccepting = "it accepts no jobs";

// qaxprint cannot ask for a password on its screen: a printer that wants one is refused it.
const char* noPassword(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

// The value as the printer writes it, found in any letter case (keywords and MIME types do not
// depend on it); null when the attribute does not hold it.
const char* listedValue(ipp_attribute_t* attr, std::string_view value) {
  for (int i = 0; i < ippGetCount(attr); ++i)
    if (const char* v = ippGetString(attr, i, nullptr); v && os::equalsIgnoringCase(value, v))
      return v;
  return nullptr;
}

bool hasValue(ipp_attribute_t* attr, std::string_view value) {
  return listedValue(attr, value) != nullptr;
}

// The raster resolution: the one nearest 300 dpi of those a text page is drawn at, the finer of
// two as near; 300 dpi where the printer lists none; 0 where it lists only others. Only square
// resolutions in dots per inch count, as IPP Everywhere printers list them.
int rasterResolution(ipp_attribute_t* listed) {
  if (ippGetCount(listed) == 0) return kPreferredDotsPerInch;
  int best = 0;
  for (int i = 0; i < ippGetCount(listed); ++i) {
    ipp_res_t units;
    int y;
    int x = ippGetResolution(listed, i, &y, &units);
    if (units != IPP_RES_PER_INCH || x != y || x < kFewestDotsPerInch || x > kMostDotsPerInch)
      continue;
    int distance = std::abs(x - kPreferredDotsPerInch);
    int bestDistance = std::abs(best - kPreferredDotsPerInch);
    if (best == 0 || distance < bestDistance || (distance == bestDistance && x > best)) best = x;
  }
  return best;
}

// The resolutions as the printer lists them, for a message: "3000 dpi, 5000 dpi".
std::string resolutionWords(ipp_attribute_t* listed) {
  std::string words;
  for (int i = 0; i < ippGetCount(listed); ++i) {
    ipp_res_t units;
    int y;
    int x = ippGetResolution(listed, i, &y, &units);
    words += (i ? ", " : "") + std::to_string(x) +
             (x == y ? "" : "x" + std::to_string(y)) +
             (units == IPP_RES_PER_INCH ? " dpi" : " dots per cm");
  }
  return words;
}

ipp_attribute_t* rasterResolutions(ipp_t* attrs) {
  return ippFindAttribute(attrs, "pwg-raster-document-resolution-supported", IPP_TAG_RESOLUTION);
}

// The pages as the printer asks for them: its default paper where the layout knows it, else the
// system's; the raster's resolution and colours.
PageOptions pageOptions(ipp_t* attrs, const std::string& title) {
  PageOptions options;
  options.title = title;
  options.paper = paperOfPrinter(attrs);
  options.dotsPerInch = rasterResolution(rasterResolutions(attrs));
  ipp_attribute_t* types = ippFindAttribute(attrs, "pwg-raster-document-type-supported",
                                            IPP_TAG_KEYWORD);
  options.rasterType =
      !hasValue(types, "sgray_8") && hasValue(types, "srgb_8") ? "srgb_8" : "sgray_8";
  return options;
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

class IppDestination : public Destination, private DocumentChannel {
 public:
  IppDestination(std::string_view lpt1, const Settings& settings)
      : settings_(settings), connection_(lpt1, settings) {
    cupsSetPasswordCB2(noPassword, nullptr);
  }

  void lookAtStart() override {
    if (!connection_.connect(true)) return;
    ipp_t* attrs = connection_.printerAttributes();
    if (attrs) chooseEncoder(attrs);
    ippDelete(attrs);
    // Asked again at the probe: the printer may change its mind while the name is typed.
    connection_.disconnect();
  }

  std::string_view name() const override { return connection_.name(); }
  void setJobName(std::string_view name) override { jobName_ = name; }
  std::string_view notConnectedReason() const override { return connection_.reason(); }
  // A CUPS queue that is stopped or rejects jobs is started again with CUPS's own command; a
  // printer of its own, at its panel. LPT1 is right either way.
  std::string notConnectedFix() const override {
    const std::string_view reason = connection_.reason();
    if (reason != kStopped && reason != kNotAccepting) return {};
    const std::string queue = connection_.cupsQueue();
    if (queue.empty()) return "see the printer's panel or web page";
    return (reason == kStopped ? "cupsenable " : "cupsaccept ") + queue;
  }
  // A printer on the network is no local file.
  bool isOwnFile(const struct stat&) const override { return false; }

  // Asks the printer again; if it is there, accepts jobs and is not stopped, starts the job and
  // writes `bytes` as the first of the document; a job the printer turned away is sent again
  // whole instead.
  bool probe(std::string_view bytes) override {
    if (!connection_.connect(false)) return false;
    ipp_t* attrs = connection_.printerAttributes();
    if (!attrs || !readyForJob(attrs)) {
      ippDelete(attrs);
      connection_.disconnect();
      return false;
    }
    chooseEncoder(attrs);
    ippDelete(attrs);
    if (!startJob()) {
      connection_.disconnect();
      return false;
    }
    connection_.setReason({});
    connection_.waitAsLongAsTheJob();
    if (!sendAgain_) document_.assign(bytes);
    sendAgain_ = false;
    encoder_->start();
    encoder_->feedPcl(document_, os::codeLocation());
    return true;
  }

  void write(std::string_view bytes, os::CodeLocation where) override {
    if (!jobStarted_) fail("it is not connected", where);
    document_.append(bytes);
    if (!turnedAway_) encoder_->feedPcl(bytes, where);
  }

  // Ends the document, waits until the printer has accepted it, then until it has printed the job
  // or a time-out has passed. A job the printer aborts or cancels is a device fault (160), a
  // printer out of paper is 159. A printer busy with another job turns this one away: false.
  bool finish(os::CodeLocation where) override {
    if (!jobStarted_) return true;
    if (!turnedAway_) {
      encoder_->end();
      flush(where);
    }
    int jobId = turnedAway_ ? -1 : acceptedJob(where);
    jobStarted_ = false;
    if (jobId > 0) waitForJob(jobId, where);
    connection_.disconnect();
    connection_.forgetDestination();
    if (jobId >= 0) return true;
    turnedAway_ = false;
    sendAgain_ = true;
    connection_.setReason("busy");
    return false;
  }

  std::string jobNote() const override { return note_; }

 private:
  // The document format the printer takes first, its encoder made for the printer's pages.
  void chooseEncoder(ipp_t* attrs) {
    ipp_attribute_t* formats = ippFindAttribute(attrs, "document-format-supported",
                                                IPP_TAG_MIMETYPE);
    const FormatRow* chosen = nullptr;
    for (const FormatRow& row : kFormats)
      if (!chosen && hasValue(formats, row.mimeType)) chosen = &row;
    if (chosen) documentFormat_ = listedValue(formats, chosen->mimeType);
    if (!chosen) {
      std::string offered;
      for (int i = 0; i < ippGetCount(formats); ++i)
        offered += (i ? ", " : "") + std::string(ippGetString(formats, i, nullptr));
      os::fatalIoError(os::kGeneralFailure,
                       "the printer " + connection_.name() +
                           " takes none of PCL, PDF and PWG raster; it takes " +
                           (offered.empty() ? "no format it names" : offered),
                       0, os::codeLocation(),
                       "print on another printer, or through a CUPS queue with a driver for it");
    }
    PageOptions options = pageOptions(attrs, connection_.name());
    if (chosen->needsResolution && options.dotsPerInch == 0)
      os::fatalIoError(os::kGeneralFailure,
                       "the printer " + connection_.name() +
                           " takes raster pages only at " +
                           resolutionWords(rasterResolutions(attrs)) +
                           ", at which no text page can be drawn",
                       0, os::codeLocation(),
                       "print on another printer, or through a CUPS queue with a driver for it");
    encoder_ = chosen->makeEncoder(options, *this);
  }

  // Not connected: stopped (printer-state 5), or not accepting jobs.
  bool readyForJob(ipp_t* attrs) {
    ipp_attribute_t* state = ippFindAttribute(attrs, "printer-state", IPP_TAG_ENUM);
    if (state && ippGetInteger(state, 0) == IPP_PSTATE_STOPPED) {
      connection_.setReason(std::string(kStopped));
      return false;
    }
    ipp_attribute_t* accepting = ippFindAttribute(attrs, "printer-is-accepting-jobs",
                                                  IPP_TAG_BOOLEAN);
    if (accepting && !ippGetBoolean(accepting, 0)) {
      connection_.setReason(std::string(kNotAccepting));
      return false;
    }
    return true;
  }

  // Print-Job, its document to follow in pieces; a redirect is followed as for any request.
  bool startJob() {
    ipp_t* request = connection_.newRequest(IPP_OP_PRINT_JOB);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, jobName_.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                 documentFormat_.c_str());
    http_status_t status = HTTP_STATUS_ERROR;
    for (int turn = 0;; ++turn) {
      status = cupsSendRequest(connection_.http(), request, connection_.resource().c_str(),
                               CUPS_LENGTH_VARIABLE);
      if (status == HTTP_STATUS_CONTINUE) break;
      if (connection_.authenticationFailed()) connection_.authenticationFatal();
      if (cupsLastError() == IPP_STATUS_ERROR_CUPS_PKI) connection_.tlsFatal();
      if (status == HTTP_STATUS_OK || !connection_.sendAgainAfter(status, turn)) break;
    }
    ippDelete(request);
    if (status == HTTP_STATUS_CONTINUE) {
      jobStarted_ = true;
      return true;
    }
    // An answer before the document: a refusal, busy among them.
    if (status == HTTP_STATUS_OK) {
      ippDelete(cupsGetResponse(connection_.http(), connection_.resource().c_str()));
      connection_.failIfNotFound();
      connection_.setReason(cupsLastError() == IPP_STATUS_ERROR_BUSY ? "busy"
                                                                      : "it does not take the job");
    }
    return false;
  }

  // The printer's answer to the whole document: the job's id (0 when it names none), -1 when the
  // printer is busy with another job. A refusal or a connection that failed is a device fault.
  int acceptedJob(os::CodeLocation where) {
    // The printer has the whole document once it answers the request.
    if (settings_.beforeBlocking) settings_.beforeBlocking();
    ipp_t* response = cupsGetResponse(connection_.http(), connection_.resource().c_str());
    if (connection_.authenticationFailed()) connection_.authenticationFatal();
    if (response && cupsLastError() == IPP_STATUS_ERROR_BUSY) {
      ippDelete(response);
      return -1;
    }
    if (!response || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
      ippDelete(response);
      connection_.failIfNotFound();
      int err = httpError(connection_.http());
      fail(err != 0 ? std::string("the connection failed: ") + std::strerror(err)
                    : std::string("the printer refused the job: ") + cupsLastErrorString(),
           where);
    }
    ipp_attribute_t* id = ippFindAttribute(response, "job-id", IPP_TAG_INTEGER);
    int jobId = id ? ippGetInteger(id, 0) : 0;
    ippDelete(response);
    return jobId;
  }

  // The job's state as the printer reports it; 0 when it no longer knows the job.
  int jobState(int jobId, os::CodeLocation where) {
    ipp_t* request = connection_.newRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
    ipp_t* job = connection_.ask(request, IPP_STATUS_ERROR_NOT_FOUND);
    if (!job) wentAway(where);
    bool known = ippGetStatusCode(job) != IPP_STATUS_ERROR_NOT_FOUND;
    ipp_attribute_t* stateAttr = ippFindAttribute(job, "job-state", IPP_TAG_ENUM);
    int state = !known ? 0 : stateAttr ? ippGetInteger(stateAttr, 0) : IPP_JSTATE_PENDING;
    ippDelete(job);
    return state;
  }

  [[noreturn]] void wentAway(os::CodeLocation where) {
    fail("it went away before it printed the job: " + connection_.reason(), where);
  }

  // True when the printer says it has no paper.
  bool outOfPaper(os::CodeLocation where) {
    ipp_t* printer = connection_.printerAttributes();
    if (!printer) wentAway(where);
    bool mediaOut =
        reportsMediaOut(ippFindAttribute(printer, "printer-state-reasons", IPP_TAG_KEYWORD));
    ippDelete(printer);
    return mediaOut;
  }

  // Until the printer has printed the job, or reports why it does not, or the time-out passes: the
  // printer has the document then, and will print it.
  void waitForJob(int jobId, os::CodeLocation where) {
    const int64_t start = os::monotonicMs();
    const int64_t deadline = start + 2 * int64_t{settings_.jobTimeoutMs};
    for (;;) {
      int state = jobState(jobId, where);
      // Printers purge finished jobs: one it had whole and no longer knows was printed.
      if (state == 0) {
        note_ = "the printer " + connection_.name() +
                " no longer reports the job; it had the whole document";
        return;
      }
      if (state == IPP_JSTATE_COMPLETED) return;
      if (state == IPP_JSTATE_ABORTED || state == IPP_JSTATE_CANCELED)
        fail(state == IPP_JSTATE_ABORTED ? "the printer aborted the job"
                                         : "the job was canceled at the printer",
             where, "the printer's panel or its web page tells why");
      if (outOfPaper(where))
        os::fatalIoError(os::kOutOfPaper, "the printer " + connection_.name() + " is out of paper",
                         0, where, "load paper: the printer prints the job then");
      if (state == IPP_JSTATE_STOPPED || os::monotonicMs() >= deadline) return;
      if (settings_.showJobState)
        settings_.showJobState(ippEnumString("job-state", state),
                               static_cast<int>((os::monotonicMs() - start) / 1000));
      poll(nullptr, 0, kCompletionPollMs);
    }
  }

  // One piece of the document on its way; the printer that went away, or refused the job while
  // it came, ends the program. A refusal shows as the connection it closes: looking for an early
  // answer before every write (as cupsWriteRequestData does) would double the system calls of a
  // PCL job.
  void writePiece(const void* data, size_t length, os::CodeLocation where) override {
    if (length == 0 || turnedAway_) return;
    if (httpWrite2(connection_.http(), static_cast<const char*>(data), length) >= 0) return;
    int err = httpError(connection_.http());
    ipp_t* answer = cupsGetResponse(connection_.http(), connection_.resource().c_str());
    if (connection_.authenticationFailed()) connection_.authenticationFatal();
    bool refused = answer && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE;
    ippDelete(answer);
    if (refused) connection_.failIfNotFound();
    // Busy with another job: the rest of the document is only kept, and sent with all of it once
    // the printer is free.
    if (refused && cupsLastError() == IPP_STATUS_ERROR_BUSY) {
      turnedAway_ = true;
      return;
    }
    fail(refused ? std::string("the printer refused the job: ") + cupsLastErrorString()
                 : std::string("the connection failed: ") + std::strerror(err),
         where);
  }

  void flush(os::CodeLocation where) override {
    if (turnedAway_) return;
    if (httpFlushWrite(connection_.http()) < 0)
      fail(std::string("the connection failed: ") + std::strerror(httpError(connection_.http())),
           where);
  }

  [[noreturn]] void fail(const std::string& what, os::CodeLocation where) override {
    fail(what, where, "check that the printer is switched on and connected");
  }

  [[noreturn]] void fail(const std::string& what, os::CodeLocation where, std::string_view hint) {
    os::fatalIoError(os::kWriteFault,
                     "cannot print on the printer " + connection_.name() + ": " + what, 0, where,
                     hint);
  }

  const Settings settings_;                   // the time-outs and the caller's work before waits
  IppConnection connection_;                  // the printer's address and connection
  std::string jobName_ = "qaxprint";          // job-name
  std::unique_ptr<DocumentEncoder> encoder_;  // the document format chosen, and its making
  std::string documentFormat_;                // its MIME type as the printer writes it
  bool jobStarted_ = false;                   // the Print-Job request is being sent
  std::string document_;  // the job's stream so far: sent again whole when the job is turned away
  bool turnedAway_ = false;  // the printer, busy with another job, answered before the end
  bool sendAgain_ = false;   // the next probe sends document_ again from its start
  std::string note_;         // what the user learns at the end: a job the printer forgot
};

}  // namespace

// ipp:// and ipps:// are URL schemes, taken in any letter case as socket:// is.
bool isIppDestination(std::string_view lpt1) {
  return os::startsWithIgnoringCase(lpt1, "ipp://") ||
         os::startsWithIgnoringCase(lpt1, "ipps://") || lpt1.starts_with("cups:");
}

std::unique_ptr<Destination> openIppDestination(std::string_view lpt1, const Settings& settings) {
  return std::make_unique<IppDestination>(lpt1, settings);
}

pages::Paper paperOfPrinter(ipp_t* printerAttributes) {
  ipp_attribute_t* media = ippFindAttribute(printerAttributes, "media-default", IPP_TAG_ZERO);
  for (int i = 0; i < ippGetCount(media); ++i) {
    const char* name = ippGetString(media, i, nullptr);
    if (const auto paper = pages::paperForMedia(name ? name : "")) return *paper;
  }
  return pages::defaultPaper();
}

}  // namespace destinations
