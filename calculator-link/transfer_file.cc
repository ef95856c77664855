// The file that goes to the calculator: a UTF-8 listing's transfer form, written by the listing
// core into a temporary file without a name, or the file as it is.
#include "calculator-link/transfer_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "calculator-link/link_exit.h"
#include "listing/file_source.h"
#include "listing/listing_input.h"
#include "listing/stream_sink.h"
#include "listing/transfer_form.h"
#include "os/fatal.h"

namespace calculator_link {
namespace {

std::string counted(size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// The line that says what was done to the file, and how to send it as it is.
std::string noteOn(const std::string& shown, const listing::TransferCount& count) {
  std::string note = shown + " is UTF-8 text: it goes in the calculator's transfer form, " +
                     counted(count.beyondAscii, "character", "characters") +
                     " beyond ASCII as their calculator codes, ";
  note += count.missing == 0 ? std::string("none missing from the calculator's set")
                             : counted(count.missing, "character", "characters") +
                                   " not in the calculator's set as ?";
  if (count.strays > 0)
    note += ", " + (count.strays == 1 ? std::string("1 byte that is not UTF-8 as the character "
                                                    "of its code")
                                      : std::to_string(count.strays) +
                                            " bytes that are not UTF-8 as the characters of "
                                            "their codes");
  return note + " (--raw sends it as it is)";
}

// The transfer form of the examined listing in a temporary file, read from its start; its bytes.
int writeTransferFile(listing::FileSource& source, const listing::ListingForm& form,
                      const std::string& shown, listing::TransferCount& count,
                      long long& size) {
  const int temp = listing::unnamedFile();
  const std::string name = "the transfer form of " + shown;
  listing::FileSink sink(temp, name);
  count = listing::writeTransferForm(source, form, sink);
  sink.flush();
  const off_t end = lseek(temp, 0, SEEK_CUR);
  if (end < 0 || lseek(temp, 0, SEEK_SET) != 0)
    os::fatalError(kExitLocalFile, "cannot read " + name + ": " + std::strerror(errno));
  size = end;
  return temp;
}

}  // namespace

FileToSend fileToSend(int fd, const std::string& shown, long long size) {
  if (size < 0 || static_cast<uint64_t>(size) > listing::kListingLimit) return {fd, size, ""};
  // The listing core's failures end the run as any other file of this side that cannot be used.
  os::setFailureExitCode(kExitLocalFile);
  listing::FileSource source(fd, shown, size);
  const listing::ListingForm form = listing::examineListing(source);
  FileToSend send{fd, size, ""};
  if (listing::needsTransferForm(form)) {
    listing::TransferCount count;
    send.fd = writeTransferFile(source, form, shown, count, send.size);
    send.note = noteOn(shown, count);
    if (close(fd) != 0)
      os::fatalError(kExitLocalFile, "cannot close " + shown + ": " + std::strerror(errno));
  } else {
    source.rewind();
  }
  os::setFailureExitCode(0);
  return send;
}

}  // namespace calculator_link
