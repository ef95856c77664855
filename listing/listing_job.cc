// The job's bytes in their order: author line, listing, trailer, end of the job.
#include "listing/listing_job.h"

#include "listing/trailer.h"

namespace listing {

TranslationReport writeListingJob(ByteSink& out, const Listing& listing,
                                  const JobSettings& settings, const ListingDone& listingDone) {
  return writeListingJob(out, [&listing]() -> const Listing& { return listing; }, settings,
                         listingDone);
}

TranslationReport writeListingJob(ByteSink& out, const OpenListing& open,
                                  const JobSettings& settings, const ListingDone& listingDone) {
  Translator translator;
  if (settings.authorMode) printAuthorLine(out, translator.symbolSets());
  const TranslationReport report = translator.translate(
      out, open, settings.keepHead, settings.authorMode ? 0 : settings.startColumn);
  if (listingDone) listingDone(report);
  if (settings.authorMode) printTrailer(out);
  writeEndOfJob(out);
  return report;
}

std::string missingHeadNote(std::string_view done) {
  return "no head marker /V found: the whole file " + std::string(done);
}

std::string unprintableNote(size_t count, std::string_view done) {
  return std::to_string(count) + (count == 1 ? " character" : " characters") +
         " not in the calculator's set " + std::string(done) + " as ?";
}

std::string strayBytesNote(size_t count, std::string_view done) {
  return std::to_string(count) + (count == 1 ? " byte" : " bytes") + " not UTF-8 " +
         std::string(done) + " as the calculator's characters";
}

void writeEndOfJob(ByteSink& out) {
  out.write("\x1b(10U");
  out.write("\f");
}

}  // namespace listing
