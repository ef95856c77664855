#include "listing-printer/listing_job.h"

#include "listing-printer/trailer.h"

namespace listing {

TranslationReport writeListingJob(ByteSink& out, const std::string& path, const ListingForm& form,
                                  const JobSettings& settings, const ListingDone& listingDone) {
  if (settings.authorMode) printAuthorLine(out);
  const TranslationReport report = translateListing(out, path, settings.keepHead, form,
                                                    settings.authorMode ? 0 : settings.startColumn);
  if (listingDone) listingDone(report);
  if (settings.authorMode) printTrailer(out);
  writeEndOfJob(out);
  return report;
}

void writeEndOfJob(ByteSink& out) {
  out.write("\x1b(10U");
  out.write("\f");
}

}  // namespace listing
