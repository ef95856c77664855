// --print: the name qaxprint is given for a fetched listing, one that can only mean that file.
// qaxprint takes a listing's name without ".APP" and finds its file in any letter case, as DOS
// did, an exact "NAME.APP" first.
#pragma once

#include <string>

namespace calculator_link {

// The name for the file at `path`: its listing name ("out/PROG" for "out/PROG.APP"), with "./"
// before one that qaxprint would take for an option ("-p/PROG" is "./-p/PROG").
std::string qaxprintName(const std::string& path);

// Why qaxprint could not be given the file that is to be at `path` (it need not be there yet):
// another file there that qaxprint would take for it, or a name too long for it; "" when it can.
std::string printRefusal(const std::string& path);

// True when qaxprint, given qaxprintName(path), opens the very file at `path`.
bool qaxprintFinds(const std::string& path);

}  // namespace calculator_link
