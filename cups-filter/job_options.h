// What a CUPS job asks of the HP48 listing filter: qaxprint's "+a" and "+k" as job options, the
// DeskJet's look of the pages, and the paper, from the job's options or the queue's PPD.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "listing/listing_job.h"
#include "pages/cell_reading.h"
#include "pages/page_layout.h"
#include "pages/paper.h"

namespace cups_filter {

// The job options, as `lp -o NAME` or `lp -o NAME=VALUE` gives them.
constexpr std::string_view kAuthorOption = "hp48-author";      // qaxprint's +a
constexpr std::string_view kKeepHeadOption = "hp48-keep-head";  // qaxprint's +k
constexpr std::string_view kDeskJetOption = "hp48-deskjet";     // pclpreview's --deskjet

struct FilterJob {
  listing::JobSettings settings;  // the author line and trailer, the head
  pages::Look look = pages::Look::Calculator;  // what the pages' cells are drawn as
  std::optional<pages::Paper> paper;  // the job's or the queue's paper, when A4 or letter
  std::string problem;  // "" or why the options cannot be followed (a value that is no yes or no)
};

// `options` is the filter's fifth argument ("name=value name2 ..."), `ppdPath` the queue's PPD
// file ("" for none): the job's PageSize or media first, else the PPD's default page size.
FilterJob readJobOptions(const std::string& options, const std::string& ppdPath);

// The job's PageSize or media, or the PPD's size, is read by the one rule for media names.
using pages::paperForMedia;

}  // namespace cups_filter
