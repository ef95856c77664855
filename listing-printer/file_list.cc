// The listing files of the current directory, shown under the name prompt when a name is not found.
#include "listing-printer/file_list.h"

#include <dirent.h>
#include <sys/stat.h>

#include "console/console.h"
#include "listing/app_name.h"

namespace listing_printer {
namespace {

constexpr int kNamesPerRow = 4;
constexpr int kNameWidth = 12;  // a DOS 8.3 name with its dot
constexpr int kGapWidth = 5;

// What DOS's search for "*.APP" with the archive attribute finds: ordinary files only. A dot-file
// is the hidden file of this system; directories, devices and FIFOs never match.
bool isApplicationFile(int dirFd, const char* name) {
  if (name[0] == '.' || !listing::hasAppExtension(name)) return false;
  struct stat st;
  return fstatat(dirFd, name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

void listApplicationFiles() {
  console::setWindow(1, 14, 80, 23);
  console::clearWindow();
  console::writeField("These applikations files are in the current path:", 60);
  console::writeLineEnd();
  console::setWindow(1, 16, 80, 23);

  bool anyShown = false;
  int onRow = 0;
  // The directory search has no error of its own to report: a directory that cannot be read
  // ends the list as the end of the matches does.
  if (DIR* dir = opendir(".")) {
    while (const dirent* entry = readdir(dir)) {
      if (!isApplicationFile(dirfd(dir), entry->d_name)) continue;
      anyShown = true;
      // Names are UTF-8: each character takes a cell, as its glyph.
      console::writeText(entry->d_name, kNameWidth);
      console::writeField("", kGapWidth);
      if (++onRow == kNamesPerRow) {
        console::writeLineEnd();
        onRow = 0;
      }
    }
    (void)closedir(dir);  // fails only for a handle that is not open
  }

  if (!anyShown) {
    console::writeLineEnd();
    console::setForeground(console::kYellow + console::kBlink);
    console::writeField("No existings applikations-files in the current path !", 55);
    console::writeLineEnd();
    console::restoreColors();
  }
  console::setWindow(1, 1, 80, 13);
}

}  // namespace listing_printer
