// What the destinations share: the time-outs they are opened with, a printer's failures in the
// operator's words, a non-blocking connect and the whole write of one operation.
#pragma once

#include <sys/socket.h>
#include <sys/types.h>

#include <string>
#include <string_view>

#include "listing-printer/destinations/destination.h"

namespace printer {

// What every destination is opened with. QAXPRINT_TIMEOUT_MS sets the job's time-out; the probe's
// and the drain's keep their share of it.
struct Settings {
  int probeTimeoutMs = 0;                   // how long the probe's blank may wait
  int jobTimeoutMs = 0;                     // how long a write of the job may take nothing
  int drainTimeoutMs = 0;                   // how long a print server may take nothing of the end
  BeforeBlocking beforeBlocking = nullptr;  // the caller's work before a write that waits
  ShowJobState showJobState = nullptr;      // the caller's view of a job the printer prints
};

// Who the words speak of: a device or network print server, or an IPP printer.
enum class Party { PrintServer, Printer };

// A printer that is not there, in the operator's words, by the errno that said so; null for an
// errno the table does not know for that party.
const char* notConnectedWords(int err, Party party);

// Ends the program for an LPT1 that names no printer destination (DOS's "path not found").
[[noreturn]] void badDestination(std::string_view lpt1, const std::string& why);

// The number the text writes in decimal digits and nothing else, at most `maxDigits` of them; 0
// for any other text.
int decimalValue(std::string_view text, size_t maxDigits);

// A time-out in words for messages: "60 seconds", "1 second", "250 milliseconds".
std::string durationWords(int ms);

// Connects the non-blocking socket, waiting up to `timeoutMs` for the connection to be made; the
// connect's errno (ETIMEDOUT when it did not finish in time), 0 when it is made.
int connectWithin(int fd, const struct sockaddr* address, socklen_t length, int timeoutMs);

// One write system call of the destination: write(2), or send(2) without SIGPIPE.
using WriteCall = ssize_t (*)(int fd, const char* bytes, size_t length);

// Writes the whole of `bytes` as one operation: one system call unless the destination takes only
// part of it. 0, or the errno of the failure; ETIMEDOUT when the destination took nothing for
// `timeoutMs`. `beforeBlocking` (none when null) runs once the destination holds the write back.
// `written` (when not null) gets how many of the bytes the destination took.
int writeWhole(int fd, WriteCall call, std::string_view bytes, int timeoutMs,
               BeforeBlocking beforeBlocking, size_t* written = nullptr);

}  // namespace printer
