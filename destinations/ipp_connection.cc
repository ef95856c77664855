// Reaching an IPP printer through libcups: the address, the connect, the requests, and the
// failures that end the program (a wrong address, a password, TLS).
#include "destinations/ipp_connection.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

#include "destinations/failure_words.h"
#include "destinations/link.h"
#include "os/doserror.h"
#include "os/fatal.h"
#include "os/text.h"

namespace destinations {
namespace {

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

// Where an IPP Everywhere printer takes its requests: the path of an address given without one.
constexpr std::string_view kEverywherePath = "/ipp/print";

// A printer may send a request on to another address a few times; more is a loop.
constexpr int kMostRedirects = 5;

constexpr std::string_view kAddressHint = "check the printer's address in LPT1";

// A printer that takes nothing for the job's time-out is given up.
int giveUp(http_t*, void*) { return 0; }

[[noreturn]] void fatal(int dos, const std::string& what, std::string_view hint,
                        os::CodeLocation where = os::codeLocation()) {
  os::fatalIoError(dos, what, 0, where, hint);
}

// cupsSendRequest asks for "100 Continue" before a request's body and waits a whole second for it
// from a printer that sends nothing, whatever the time-out: a request as small as these goes out
// whole at once, without that question, and only the answer is waited for. As cupsSendRequest
// does, a connection the last answer closed, or that is not ready for a request, is made again.
http_status_t sendWhole(http_t* http, ipp_t* request, const std::string& resource, int waitMs) {
  if (httpGetState(http) != HTTP_STATE_WAITING) httpFlush(http);
  const char* connection = httpGetField(http, HTTP_FIELD_CONNECTION);
  const bool closed = connection && os::equalsIgnoringCase(connection, "close");
  if ((closed || httpGetState(http) != HTTP_STATE_WAITING) && httpReconnect2(http, waitMs, nullptr))
    return HTTP_STATUS_ERROR;
  for (int attempt = 0;; ++attempt) {
    httpClearFields(http);
    httpSetExpect(http, static_cast<http_status_t>(0));
    httpSetField(http, HTTP_FIELD_CONTENT_TYPE, "application/ipp");
    httpSetLength(http, ippLength(request));
    if (httpPost(http, resource.c_str()) == 0) break;
    // A connection the printer has closed since: once more on a new one.
    if (attempt > 0 || httpReconnect2(http, waitMs, nullptr)) return HTTP_STATUS_ERROR;
  }
  ippSetState(request, IPP_STATE_IDLE);
  for (ipp_state_t state; (state = ippWrite(http, request)) != IPP_STATE_DATA;)
    if (state == IPP_STATE_ERROR) return HTTP_STATUS_ERROR;
  return HTTP_STATUS_CONTINUE;
}

}  // namespace

IppConnection::IppConnection(std::string_view lpt1, const Settings& settings)
    : settings_(settings), name_(lpt1), fromCups_(lpt1.starts_with("cups:")) {
  if (fromCups_)
    cupsName_ = lpt1.substr(5);
  else
    parseUri(lpt1);
}

IppConnection::~IppConnection() {
  disconnect();
  forgetDestination();
}

// The address of ipp:// and ipps://; the program ends on one that names no printer.
void IppConnection::parseUri(std::string_view lpt1) {
  char scheme[32], user[256], host[256], resource[1024];
  int port = 0;
  // The requests name the printer with the scheme in small letters, as printers expect it.
  size_t schemeEnd = lpt1.find("://");
  std::string uri =
      os::asciiLowered(lpt1.substr(0, schemeEnd)) + std::string(lpt1.substr(schemeEnd));
  if (httpSeparateURI(HTTP_URI_CODING_ALL, uri.c_str(), scheme, sizeof scheme, user, sizeof user,
                      host, sizeof host, &port, resource, sizeof resource) < HTTP_URI_STATUS_OK ||
      !*host)
    fatal(os::kFileNotFound, "LPT1 is not a printer's address: " + uri,
          "write it as ipp://host[:port]/path, such as ipp://printer.local/ipp/print");
  host_ = host;
  port_ = port;
  tls_ = std::string_view(scheme) == "ipps";
  resource_ = resource;
  // ipp://printer.local is an IPP Everywhere printer at its standard path.
  if (resource_ == "/") {
    resource_ = kEverywherePath;
    if (uri.ends_with('/')) uri.pop_back();
    uri += kEverywherePath;
  }
  uri_ = uri;
}

void IppConnection::failIfNotFound() const {
  if (cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND &&
      !(http_ && httpGetStatus(http_) == HTTP_STATUS_NOT_FOUND))
    return;
  fatal(os::kFileNotFound, "the printer " + name_ + " says: " + cupsLastErrorString(),
        kAddressHint);
}

bool IppConnection::authenticationFailed() const {
  ipp_status_t status = cupsLastError();
  return status == IPP_STATUS_ERROR_NOT_AUTHORIZED || status == IPP_STATUS_ERROR_FORBIDDEN ||
         status == IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED ||
         (http_ && httpGetStatus(http_) == HTTP_STATUS_UNAUTHORIZED);
}

void IppConnection::authenticationFatal() const {
  fatal(os::kAccessDenied,
        "the printer " + name_ + " asks for a user name and password: " + cupsLastErrorString(),
        "print through a CUPS queue that may print there (LPT1=cups:NAME), or allow printing "
        "without a password on the printer");
}

void IppConnection::tlsFatal() const {
  fatal(os::kGeneralFailure,
        "cannot make a secure (TLS) connection to the printer " + name_ + ": " +
            cupsLastErrorString(),
        "check the printer's address; a printer without TLS is reached with ipp:// instead of "
        "ipps://");
}

// Why the printer's first address takes no connection: libcups says "host is down" for all.
std::string IppConnection::whyUnreachable(const struct addrinfo* address) const {
  int fd = socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                  address->ai_protocol);
  int err = fd < 0 ? errno
                   : connectWithin(fd, address->ai_addr, address->ai_addrlen,
                                   settings_.probeTimeoutMs);
  if (fd >= 0) close(fd);
  const char* words = notConnectedWords(err, Party::Printer);
  return words ? words : "the printer does not answer";
}

void IppConnection::disconnect() {
  if (!http_) return;
  httpClose(http_);
  http_ = nullptr;
}

void IppConnection::forgetDestination() {
  if (dest_) cupsFreeDests(1, dest_);
  dest_ = nullptr;
}

// The CUPS destination of cups:NAME or cups:, looked up again until CUPS answers.
bool IppConnection::findCupsDestination() {
  if (dest_) return true;
  const char* name = cupsName_.empty() ? nullptr : cupsName_.c_str();
  dest_ = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name, nullptr);
  if (dest_) {
    const char* uri = cupsGetOption("printer-uri-supported", dest_->num_options, dest_->options);
    uri_ = uri ? uri : "ipp://localhost/printers/" + std::string(dest_->name);
    return true;
  }
  if (authenticationFailed()) authenticationFatal();
  ipp_status_t status = cupsLastError();
  if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status == IPP_STATUS_ERROR_INTERNAL ||
      !cupsAnswers()) {
    reason_ = "CUPS does not answer";
    return false;
  }
  if (name)
    fatal(os::kFileNotFound, "CUPS has no printer named " + cupsName_,
          "lpstat -e lists the names of the printers CUPS knows");
  fatal(os::kFileNotFound, "CUPS has no default printer for you",
        "choose one with lpoptions -d NAME, or name one in LPT1=cups:NAME");
}

// The scheduler takes connections: a destination it does not report may only mean that none
// listens where CUPS_SERVER points.
bool IppConnection::cupsAnswers() const {
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                              settings_.probeTimeoutMs, nullptr);
  if (!http) return false;
  httpClose(http);
  return true;
}

// cups:NAME or cups:: the destination CUPS names, through the connection CUPS chooses for it.
bool IppConnection::connectThroughCups() {
  if (!findCupsDestination()) return false;
  char resource[1024];
  http_ = cupsConnectDest(dest_, CUPS_DEST_FLAGS_NONE, settings_.probeTimeoutMs, nullptr, resource,
                          sizeof resource, nullptr, nullptr);
  if (!http_) {
    reason_ = "the printer does not answer";
    return false;
  }
  resource_ = resource;
  return true;
}

// ipp:// or ipps://: the printer's host and port; TLS only once the printer answers, so that a
// printer that is off is not taken for one whose TLS fails.
bool IppConnection::connectToAddress(bool atStart) {
  // A name that the name service does not know is LPT1's mistake, found at start.
  struct addrinfo hints = {};
  hints.ai_socktype = SOCK_STREAM;
  struct addrinfo* found = nullptr;
  std::string port = std::to_string(port_);
  int rc = getaddrinfo(host_.c_str(), port.c_str(), &hints, &found);
  if (rc != 0) {
    if (atStart && rc != EAI_AGAIN)
      fatal(os::kFileNotFound, "cannot find the printer " + name_ + ": " + gai_strerror(rc),
            "check the printer's name in LPT1");
    reason_ = "its name is not found now";
    return false;
  }
  http_ = httpConnect2(host_.c_str(), port_, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1,
                       settings_.probeTimeoutMs, nullptr);
  if (!http_) reason_ = whyUnreachable(found);
  freeaddrinfo(found);
  if (!http_) return false;
  if (tls_ && httpEncryption(http_, HTTP_ENCRYPTION_ALWAYS) != 0) tlsFatal();
  return true;
}

void IppConnection::limitWaits(int ms) {
  waitMs_ = ms;
  if (http_) httpSetTimeout(http_, ms / 1000.0, giveUp, nullptr);
}

bool IppConnection::connect(bool atStart) {
  if (http_) return true;
  if (!(fromCups_ ? connectThroughCups() : connectToAddress(atStart))) return false;
  // Whether a printer is there is asked within the probe's share of the time-out.
  limitWaits(settings_.probeTimeoutMs);
  return true;
}

void IppConnection::waitAsLongAsTheJob() { limitWaits(settings_.jobTimeoutMs); }

// A redirect's Location: the same printer at another path, or at another host over the same
// scheme. One that leaves TLS, or goes to it, is refused: the operator chose the scheme.
bool IppConnection::followRedirect(const char* location) {
  char scheme[32], user[256], host[256], resource[1024];
  int port = 0;
  if (location && *location == '/') {
    resource_ = location;
    return true;
  }
  if (!location || httpSeparateURI(HTTP_URI_CODING_ALL, location, scheme, sizeof scheme, user,
                                   sizeof user, host, sizeof host, &port, resource,
                                   sizeof resource) < HTTP_URI_STATUS_OK) {
    reason_ = "a redirect to no address";
    return false;
  }
  const std::string kind = os::asciiLowered(scheme);
  const bool secure = kind == "https" || kind == "ipps";
  if ((!secure && kind != "http" && kind != "ipp") || secure != (httpIsEncrypted(http_) != 0)) {
    reason_ = "redirected to " + kind;
    return false;
  }
  resource_ = resource;
  if (host == host_ && port == port_) return true;
  disconnect();
  host_ = host;
  port_ = port;
  tls_ = secure;
  if (!connectToAddress(false)) return false;
  limitWaits(waitMs_);
  return true;
}

bool IppConnection::sendAgainAfter(http_status_t status, int turn) {
  if (status == HTTP_STATUS_ERROR) {
    const int err = http_ ? httpError(http_) : 0;
    const char* words = err == ETIMEDOUT ? nullptr : notConnectedWords(err, Party::Printer);
    reason_ = words ? words : "it does not answer";
    return false;
  }
  const bool redirect = status == HTTP_STATUS_MOVED_PERMANENTLY || status == HTTP_STATUS_FOUND ||
                        status == HTTP_STATUS_SEE_OTHER ||
                        status == HTTP_STATUS_TEMPORARY_REDIRECT || status == 308;
  // libcups has made the connection secure already.
  const bool upgraded = status == HTTP_STATUS_UPGRADE_REQUIRED;
  if (!redirect && !upgraded) {
    reason_ = "no IPP answer (HTTP " + std::to_string(status) + ")";
    return false;
  }
  if (turn >= kMostRedirects) {
    reason_ = "too many redirects";
    return false;
  }
  return upgraded || followRedirect(httpGetField(http_, HTTP_FIELD_LOCATION));
}

ipp_t* IppConnection::newRequest(ipp_op_t operation) const {
  ipp_t* request = ippNewRequest(operation);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri_.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
               cupsUser());
  return request;
}

// cupsDoRequest sends a request again at once, without end, for as long as the printer answers
// with a redirect or without an IPP message: the request is sent here, a few times at most.
ipp_t* IppConnection::ask(ipp_t* request, ipp_status_t handled) {
  ipp_t* response = nullptr;
  for (int turn = 0; !response; ++turn) {
    http_status_t status = sendWhole(http_, request, resource_, waitMs_);
    if (status == HTTP_STATUS_CONTINUE || status == HTTP_STATUS_OK) {
      response = cupsGetResponse(http_, resource_.c_str());
      status = httpGetStatus(http_);
    }
    if (authenticationFailed()) authenticationFatal();
    if (cupsLastError() == IPP_STATUS_ERROR_CUPS_PKI) tlsFatal();
    if (!response && status == HTTP_STATUS_NOT_FOUND) failIfNotFound();
    if (!response && !sendAgainAfter(status, turn)) break;
  }
  ippDelete(request);
  if (!response) return nullptr;
  ipp_status_t status = cupsLastError();
  if (status == handled) return response;
  if (status == IPP_STATUS_ERROR_BUSY || status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE ||
      status == IPP_STATUS_ERROR_INTERNAL) {
    ippDelete(response);
    reason_ = status == IPP_STATUS_ERROR_BUSY ? "busy" : "it does not answer";
    return nullptr;
  }
  if (status > IPP_STATUS_OK_EVENTS_COMPLETE) {
    ippDelete(response);
    fatal(os::kFileNotFound, "the printer " + name_ + " says: " + cupsLastErrorString(),
          kAddressHint);
  }
  return response;
}

std::string IppConnection::cupsQueue() const {
  if (fromCups_) return dest_ ? dest_->name : cupsName_;
  constexpr std::string_view kQueues = "/printers/";
  if (!resource_.starts_with(kQueues) || resource_.size() == kQueues.size()) return {};
  return resource_.substr(kQueues.size());
}

ipp_t* IppConnection::printerAttributes() {
  ipp_t* request = newRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(std::size(kPrinterAttributes)), nullptr, kPrinterAttributes);
  return ask(request);
}

}  // namespace destinations
