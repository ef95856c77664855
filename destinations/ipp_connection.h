// The connection to an IPP printer: its address (ipp://, ipps:// or a CUPS destination), the
// connect with its failures in plain words, and the requests with their answers.
#pragma once

#include <cups/cups.h>

#include <string>
#include <string_view>

#include "destinations/settings.h"

namespace destinations {

class IppConnection {
 public:
  // Takes the address apart; the program ends on one that names no printer.
  IppConnection(std::string_view lpt1, const Settings& settings);
  ~IppConnection();
  IppConnection(const IppConnection&) = delete;
  IppConnection& operator=(const IppConnection&) = delete;

  // A connection to the printer; false, with the reason, while it cannot be reached. At start a
  // name that the name service does not know ends the program. Its requests wait the probe's
  // time-out for an answer until waitAsLongAsTheJob.
  bool connect(bool atStart);
  // The job's requests wait the job's time-out for an answer.
  void waitAsLongAsTheJob();
  // After an HTTP status other than 200: true when the request is worth sending again (a redirect
  // followed, a connection made secure), else false with the reason. `turn` counts the tries.
  bool sendAgainAfter(http_status_t status, int turn);
  void disconnect();
  // The CUPS destination looked up again at the next job.
  void forgetDestination();

  // A new request of `operation` to this printer, as this user.
  ipp_t* newRequest(ipp_op_t operation) const;
  // A request and its answer, following a few redirects to the same scheme; null, with the reason,
  // when the printer cannot be reached, gives no IPP answer or is busy. A refusal other than a
  // password, TLS or `handled` (which the caller looks at in the answer) ends the program: the
  // address names no printer that qaxprint can use.
  ipp_t* ask(ipp_t* request, ipp_status_t handled = IPP_STATUS_OK);
  // The printer attributes the probe reads, as ask answers them.
  ipp_t* printerAttributes();

  // A printer that says it knows no such printer or job (IPP's not-found, HTTP 404) at any step
  // was given the wrong address: the program ends with error 2 and the advice to check it.
  void failIfNotFound() const;
  // The last request was refused for want of a password; authenticationFatal ends the program.
  bool authenticationFailed() const;
  [[noreturn]] void authenticationFatal() const;
  [[noreturn]] void tlsFatal() const;

  http_t* http() const { return http_; }
  const std::string& resource() const { return resource_; }
  const std::string& name() const { return name_; }
  const std::string& reason() const { return reason_; }
  // The CUPS queue's name: cups:NAME, the default destination once found, or the NAME of
  // ipp://host/printers/NAME; empty for a printer that is no CUPS queue.
  std::string cupsQueue() const;
  void setReason(std::string reason) { reason_ = std::move(reason); }

 private:
  void parseUri(std::string_view lpt1);
  bool findCupsDestination();
  bool connectThroughCups();
  bool cupsAnswers() const;
  bool connectToAddress(bool atStart);
  bool followRedirect(const char* location);
  void limitWaits(int ms);
  std::string whyUnreachable(const struct addrinfo* address) const;

  const Settings settings_;      // the time-outs
  std::string name_;             // LPT1 as messages name it
  bool fromCups_ = false;        // cups:NAME or cups:
  std::string cupsName_;         // NAME of cups:NAME; empty for the default destination
  cups_dest_t* dest_ = nullptr;  // the CUPS destination, once found
  std::string host_;             // the printer's host (ipp://, ipps://)
  int port_ = 631;               // its port
  bool tls_ = false;             // ipps://
  std::string uri_;              // printer-uri of the requests
  std::string resource_;         // the HTTP path the requests go to
  http_t* http_ = nullptr;       // the connection; null while not connected
  int waitMs_ = 0;               // how long a request waits for the printer's answer
  std::string reason_;           // why the printer is not connected
};

}  // namespace destinations
