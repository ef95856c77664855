// A printer's failures in the operator's words.
#pragma once

#include <string>

namespace destinations {

// Who the words speak of: a device or network print server, or an IPP printer.
enum class Party { PrintServer, Printer };

// A printer that is not there, in the operator's words, by the errno that said so; null for an
// errno the table does not know for that party.
const char* notConnectedWords(int err, Party party);

// A time-out in words for messages: "60 seconds", "1 second", "250 milliseconds".
std::string durationWords(int ms);

}  // namespace destinations
