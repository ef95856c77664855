// The file that goes to the calculator for one hp48link is to send: the file itself, or, for a
// listing in UTF-8, which the calculator would misread, its text in the calculator's transfer form
// in a temporary file of hp48link's own.
#pragma once

#include <string>

namespace calculator_link {

struct FileToSend {
  int fd = -1;         // the open file that goes: the one given, or the temporary file
  long long size = 0;  // its bytes
  std::string note;    // what became of the file, for standard error; "" when it goes as it is
};

// For the open regular file `fd` of `size` bytes, named `shown` in messages, read from its start.
// The file given is closed when the temporary file goes instead; the temporary file has no name
// and goes away once it is closed. A failed read or write ends the program with the exit code of
// a local file that cannot be used.
FileToSend fileToSend(int fd, const std::string& shown, long long size);

}  // namespace calculator_link
