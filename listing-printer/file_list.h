// The application file list: the ".APP" files of the current directory, shown under the name
// prompt after a name that could not be opened.
#pragma once

namespace listing_printer {

// Lists the application files in screen rows 14 to 23, four to a row, or says in blinking yellow
// that there are none. Leaves the window at rows 1 to 13, the cursor at its top-left.
void listApplicationFiles();

}  // namespace listing_printer
