// The ".APP" rule of listing files, in one place for every program.
#include "listing/app_name.h"

#include "os/text.h"

namespace listing {
namespace {

constexpr std::string_view kExtension = ".APP";

}  // namespace

std::string appFileName(std::string_view listingName) {
  return std::string(listingName) + std::string(kExtension);
}

bool hasAppExtension(std::string_view fileName) {
  return fileName.size() > kExtension.size() && os::endsWithIgnoringCase(fileName, kExtension);
}

std::string listingNameOf(std::string_view fileName) {
  if (!hasAppExtension(fileName)) return std::string(fileName);
  return std::string(fileName.substr(0, fileName.size() - kExtension.size()));
}

}  // namespace listing
