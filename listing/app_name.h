// A listing's name and its file's name: the file is the name followed by ".APP", found in any
// letter case, as DOS found it.
#pragma once

#include <string>
#include <string_view>

namespace listing {

// The file of a listing name: the name followed by ".APP" ("CLOCK" is "CLOCK.APP").
std::string appFileName(std::string_view listingName);

// True when a file name ends in ".APP", in any letter case, after a name of at least one
// character ("x.app" does, ".APP" alone does not).
bool hasAppExtension(std::string_view fileName);

// The listing name of a file name: the name without its ".APP" when it has one (see
// hasAppExtension: "DEMO.app" is "DEMO"), else the name as it is.
std::string listingNameOf(std::string_view fileName);

}  // namespace listing
