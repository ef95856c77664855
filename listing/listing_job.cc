// The job's bytes in their order: author line, listing, trailer, end of the job.
#include "listing/listing_job.h"

#include "listing/trailer.h"

namespace listing {

TranslationReport writeListingJob(ByteSink& out, Listing& listing,
                                  const JobSettings& settings, const ListingDone& listingDone) {
  // A change that the translation's reads could not see (it stops at a Ctrl-Z) fails the job
  // before its end is written.
  const ListingDone checked = [&listing, &listingDone](const TranslationReport& report) {
    checkListingUnchanged(listing);
    if (listingDone) listingDone(report);
  };
  return writeListingJob(out, [&listing] { return ListingBytes{listing.file, listing.form}; },
                         settings, checked);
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

std::vector<JobNote> jobNotes(const TranslationReport& report, JobOutput output) {
  const std::string done = output == JobOutput::Printed ? "printed" : "written";
  std::vector<JobNote> notes;
  if (report.head == HeadResult::Missing)
    notes.push_back({NoteLevel::Warning, "no head marker /V found: the whole file was " + done});
  if (report.unprintable > 0)
    notes.push_back({NoteLevel::Info, std::to_string(report.unprintable) +
                                          (report.unprintable == 1 ? " character" : " characters") +
                                          " not in the calculator's set " + done + " as ?"});
  if (report.strayBytes > 0)
    notes.push_back({NoteLevel::Info, std::to_string(report.strayBytes) +
                                          (report.strayBytes == 1 ? " byte" : " bytes") +
                                          " not UTF-8 " + done + " as the calculator's characters"});
  return notes;
}

void writeEndOfJob(ByteSink& out) {
  out.write("\x1b(10U");
  out.write("\f");
}

}  // namespace listing
