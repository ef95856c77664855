#include "cups-filter/job_options.h"

#include <cups/cups.h>

#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>

#include "os/text.h"

namespace hp48filter {

namespace {

using pclpreview::Paper;

// The sheets in hundredths of a millimetre, as libcups measures media.
struct SheetSize {
  Paper paper;
  int width;
  int length;
};
// paper, width, length
constexpr SheetSize kSheets[] = {
    {Paper::A4, 21000, 29700},
    {Paper::Letter, 21590, 27940},
};
static_assert(std::size(kSheets) == 2);
constexpr int kSizeTolerance = 100;  // a millimetre: sizes rounded by another unit still match

// The boolean job option's value: unset false, a bare name true.
bool yesOrNo(cups_option_t* options, int count, std::string_view name, std::string& problem) {
  const char* value = cupsGetOption(std::string(name).c_str(), count, options);
  if (value == nullptr) return false;
  for (const char* yes : {"", "true", "yes", "on", "1"})
    if (os::equalsIgnoringCase(value, yes)) return true;
  for (const char* no : {"false", "no", "off", "0"})
    if (os::equalsIgnoringCase(value, no)) return false;
  problem = "the job option " + std::string(name) + " takes true or false, not \"" + value + "\"";
  return false;
}

// The PPD's "*DefaultPageSize: NAME", "" when it has none.
std::string ppdDefaultPageSize(const std::string& ppdPath) {
  std::ifstream ppd(ppdPath);
  constexpr std::string_view key = "*DefaultPageSize:";
  for (std::string line; std::getline(ppd, line);) {
    if (!line.starts_with(key)) continue;
    std::string name = line.substr(key.size());
    const size_t first = name.find_first_not_of(" \t");
    const size_t last = name.find_last_not_of(" \t\r");
    return first == std::string::npos ? "" : name.substr(first, last - first + 1);
  }
  return "";
}

}  // namespace

std::optional<Paper> paperForMedia(std::string_view name) {
  const std::string text(name);
  pwg_media_t* media = pwgMediaForPWG(text.c_str());
  if (!media) media = pwgMediaForPPD(text.c_str());
  if (!media) media = pwgMediaForLegacy(text.c_str());
  if (!media && !text.empty()) {
    // "lp -o media=a4" and "media=letter" are old habits: the PPD's names with a small letter.
    std::string capital = text;
    capital[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(capital[0])));
    media = pwgMediaForPPD(capital.c_str());
  }
  if (!media) return std::nullopt;
  for (const SheetSize& sheet : kSheets) {
    if (std::abs(media->width - sheet.width) <= kSizeTolerance &&
        std::abs(media->length - sheet.length) <= kSizeTolerance)
      return sheet.paper;
  }
  return std::nullopt;
}

FilterJob readJobOptions(const std::string& options, const std::string& ppdPath) {
  FilterJob job;
  cups_option_t* parsed = nullptr;
  const int count = cupsParseOptions(options.c_str(), 0, &parsed);
  job.settings.authorMode = yesOrNo(parsed, count, kAuthorOption, job.problem);
  job.settings.keepHead = yesOrNo(parsed, count, kKeepHeadOption, job.problem);
  // The job's own choice first: a PPD page size, or IPP media, which may list a size and a
  // source ("iso_a4_210x297mm,tray-1").
  bool chosen = false;
  if (const char* size = cupsGetOption("PageSize", count, parsed)) {
    job.paper = paperForMedia(size);
    chosen = true;
  } else if (const char* media = cupsGetOption("media", count, parsed)) {
    chosen = true;
    std::string_view rest = media;
    while (!job.paper && !rest.empty()) {
      const size_t comma = rest.find(',');
      job.paper = paperForMedia(rest.substr(0, comma));
      rest = comma == std::string_view::npos ? "" : rest.substr(comma + 1);
    }
  }
  cupsFreeOptions(count, parsed);
  if (!chosen && !ppdPath.empty()) job.paper = paperForMedia(ppdDefaultPageSize(ppdPath));
  return job;
}

}  // namespace hp48filter
