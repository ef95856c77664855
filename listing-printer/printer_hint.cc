// The operator prompt's line on where the printer was looked for and why it is not there.
#include "listing-printer/printer_hint.h"

#include <algorithm>
#include <iterator>
#include <span>

namespace listing_printer {
namespace {

constexpr std::string_view kLead = "LPT1 = ";
// The advice after the reason, shorter and shorter where the line is too long for it.
constexpr std::string_view kAdvices[] = {
    "; set LPT1, see man qaxprint",
    "; see man qaxprint",
    "; man qaxprint",
};
static_assert(std::size(kAdvices) == 3);
constexpr std::string_view kEllipsis = "...";  // code page 437 has no "…"
constexpr size_t kShortestPath = 20;           // enough to know its start and its end again
constexpr size_t kShortestFixedPath = 8;       // a path whose queue the fix names anyway
constexpr std::string_view kCupsScheme = "cups:";

// How much of the destination's start is never cut: what the operator must check. Of a URI its
// scheme, host and port ("socket://127.0.0.1:41495", the "ipp://host:631" of
// "ipp://host:631/ipp/print"), a CUPS destination's name whole, of a file or device path nothing.
size_t keptStart(std::string_view destination) {
  const size_t scheme = destination.find("://");
  if (scheme != std::string_view::npos)
    return std::min(destination.find('/', scheme + 3), destination.size());
  return destination.starts_with(kCupsScheme) ? destination.size() : 0;
}

// The reason cut to `width` after its last word that fits, "..." marking the cut; a first word
// too long for the width is cut within. Never shorter than "...".
std::string shortenWords(std::string_view text, size_t width) {
  if (text.size() <= width) return std::string(text);
  const size_t room = width > kEllipsis.size() ? width - kEllipsis.size() : 0;
  size_t cut = text.substr(0, room + 1).find_last_of(' ');
  if (cut == std::string_view::npos || cut == 0) cut = room;
  std::string_view kept = text.substr(0, cut);
  // A word's own punctuation does not stand before the cut.
  while (!kept.empty() && (kept.back() == ' ' || kept.back() == ':' || kept.back() == ',' ||
                           kept.back() == ';'))
    kept.remove_suffix(1);
  return std::string(kept) + std::string(kEllipsis);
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

std::string notConnectedLine(std::string_view destination, std::string_view reason, size_t width,
                             std::string_view fix) {
  if (reason.empty()) reason = "not connected";
  // A fix of the case's own stands alone: the general advice would send the operator to LPT1.
  const std::string ownAdvice = "; " + std::string(fix);
  const std::span<const std::string_view> general(kAdvices);
  const std::string_view own[] = {ownAdvice};
  const std::span<const std::string_view> advices = fix.empty() ? general : std::span(own);
  const size_t shortest = fix.empty() ? kShortestPath : kShortestFixedPath;
  const size_t kept = keptStart(destination);
  const std::string_view path = destination.substr(kept);
  const auto join = [](std::string_view where, std::string_view why, std::string_view advice) {
    return std::string(kLead) + std::string(where) + ": " + std::string(why) +
           std::string(advice);
  };
  std::string line = join(destination, reason, advices[0]);
  if (width == 0 || line.size() <= width) return line;
  // A path's middle, down to what still shows its start and its end, for the line with `advice`.
  const auto shortened = [&](std::string_view why, std::string_view advice) {
    const size_t whole = join(destination, why, advice).size();
    const size_t over = whole > width ? whole - width : 0;
    const size_t pathWidth = std::max(path.size() > over ? path.size() - over : 0,
                                      std::min(path.size(), shortest));
    return std::string(destination.substr(0, kept)) + shortenInTheMiddle(path, pathWidth);
  };
  // The whole reason, beside a shorter advice if need be.
  for (std::string_view advice : advices) {
    line = join(shortened(reason, advice), reason, advice);
    if (line.size() <= width) return line;
  }
  // The reason's last words, beside the whole advice while a word still fits, else alone.
  for (std::string_view advice : {advices[0], std::string_view()}) {
    const std::string where = shortened(reason, advice);
    const size_t fixed = kLead.size() + where.size() + 2 + advice.size();
    const std::string why = shortenWords(reason, width > fixed ? width - fixed : 0);
    line = join(where, why, advice);
    if (line.size() <= width && why != kEllipsis) return line;
  }
  return line;
}

}  // namespace listing_printer
