// qaxprint's way of finding a name, asked before the fetch and again before qaxprint starts.
#include "calculator-link/listing_print.h"

#include <sys/stat.h>

#include "calculator-link/shown_text.h"
#include "listing/app_name.h"
#include "listing/listing_file.h"

namespace calculator_link {
namespace {

// The most qaxprint takes of a name given on its command line.
constexpr size_t kQaxprintNameCapacity = 255;

bool sameFile(const std::string& a, const std::string& b) {
  struct stat x, y;
  return stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev &&
         x.st_ino == y.st_ino;
}

}  // namespace

std::string qaxprintName(const std::string& path) {
  std::string name = listing::listingNameOf(path);
  if (name.starts_with('-') || name.starts_with('+')) name = "./" + name;
  return name;
}

std::string printRefusal(const std::string& path) {
  const std::string name = qaxprintName(path);
  if (name.size() > kQaxprintNameCapacity)
    return "--print: qaxprint takes names of at most 255 characters, and " + shown(path) +
           " is longer: fetch it into a nearer folder (-o DIR)";
  // What qaxprint would open now: a file there that is not the one to come stands in its way.
  const std::string found = listing::resolveListingPath(name);
  struct stat st;
  if (found != path && lstat(found.c_str(), &st) == 0 && !sameFile(found, path))
    return "--print: " + shown(found) + " is there, which qaxprint would print for " +
           shown(path) + " (it takes names in any letter case): rename or remove it, or fetch "
           "without --print";
  return "";
}

bool qaxprintFinds(const std::string& path) {
  const std::string name = qaxprintName(path);
  return name.size() <= kQaxprintNameCapacity &&
         sameFile(listing::resolveListingPath(name), path);
}

}  // namespace calculator_link
