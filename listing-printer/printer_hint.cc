// The operator prompt's line on where the printer was looked for and why it is not there.
#include "listing-printer/printer_hint.h"

#include <algorithm>

namespace listing {
namespace {

constexpr std::string_view kLead = "LPT1 = ";
constexpr std::string_view kAdvice = "; set LPT1, see man qaxprint";
constexpr std::string_view kEllipsis = "...";  // code page 437 has no "…"
constexpr size_t kShortestDestination = 20;    // enough to know its start and its end again

// The text cut to `width` at its end, "..." marking the cut.
std::string shortenAtTheEnd(std::string_view text, size_t width) {
  if (text.size() <= width) return std::string(text);
  if (width <= kEllipsis.size()) return std::string(kEllipsis.substr(0, width));
  return std::string(text.substr(0, width - kEllipsis.size())) + std::string(kEllipsis);
}

}  // namespace

std::string shortenInTheMiddle(std::string_view text, size_t width) {
  if (text.size() <= width) return std::string(text);
  if (width <= kEllipsis.size()) return std::string(kEllipsis.substr(0, width));
  const size_t kept = width - kEllipsis.size();
  const size_t tail = kept / 2;
  return std::string(text.substr(0, kept - tail)) + std::string(kEllipsis) +
         std::string(text.substr(text.size() - tail));
}

std::string notConnectedLine(std::string_view destination, std::string_view reason, size_t width) {
  if (reason.empty()) reason = "not connected";
  const size_t fixed = kLead.size() + 2 + kAdvice.size();
  std::string where(destination);
  std::string why(reason);
  if (width != 0 && fixed + where.size() + why.size() > width) {
    const size_t room = width > fixed ? width - fixed : 0;
    const size_t forWhere = room > why.size() ? room - why.size() : 0;
    where = shortenInTheMiddle(destination, std::max(forWhere, kShortestDestination));
    why = shortenAtTheEnd(reason, room > where.size() ? room - where.size() : 0);
  }
  return std::string(kLead) + where + ": " + why + std::string(kAdvice);
}

}  // namespace listing
