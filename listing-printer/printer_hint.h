// The line under the operator prompt that tells the operator where the printer was looked for and
// why it was not found there, with what to do about it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace listing_printer {

// "LPT1 = /dev/lp0: no such device; set LPT1, see man qaxprint". A line longer than `width` gets
// a file path shortened in its middle ("/home/som.../out.pcl"), keeping at least its first and last
// few characters, then a shorter advice ("; see man qaxprint", "; man qaxprint"), and only then its
// reason cut after a word ("connection..."), beside the whole advice or, where no word fits there,
// alone. A host, a port and a CUPS destination's name are never cut (of "ipp://host:port/path"
// only the path is shortened): a host longer than the width makes a longer line. An empty reason
// is "not connected". `width` 0: no limit. A `fix` of the case's own ("cupsenable deskjet")
// stands in the place of the advice: "LPT1 = cups:deskjet: stopped; cupsenable deskjet".
std::string notConnectedLine(std::string_view destination, std::string_view reason,
                             size_t width = 0, std::string_view fix = {});

// The text itself when it fits in `width`, else its first and last characters with "..." between
// them, `width` characters in all ("..." alone below 4).
std::string shortenInTheMiddle(std::string_view text, size_t width);

}  // namespace listing_printer
