#include "listing-printer/listing_job.h"

#include "listing-printer/trailer.h"

namespace listing {

HeadResult writeListingJob(ByteSink& out, std::string_view listingName, const JobSettings& settings,
                           const ListingDone& listingDone) {
  if (settings.authorMode) printAuthorLine(out);
  HeadResult head = translateListing(out, listingName, settings.keepHead);
  if (listingDone) listingDone(head);
  if (settings.authorMode) printTrailer(out);
  writeEndOfJob(out);
  return head;
}

void writeEndOfJob(ByteSink& out) {
  out.write("\x1b(10U");
  out.write("\f");
}

}  // namespace listing
