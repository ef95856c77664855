// A file fetched from the calculator, on this side: received into a file this program created
// itself in the folder it goes to, which no other user can know the name of or plant (a file
// with no name where the file system has them, else a new file under an unpredictable name), and
// given its name only once it is whole. Nothing of it stays when the run ends otherwise.
#pragma once

#include <string>

namespace calculator_link {

struct ReceivedFile {
  int fd = -1;           // open for writing: C-Kermit writes the file through it
  std::string tempName;  // its name in the folder while it comes; "" for a file with no name
};

// How the file is made: with no name where the file system allows it, or named in any case (the
// way of file systems without unnamed files, such as a FAT memory stick).
enum class Naming { UnnamedIfPossible, Named };

// A new file to receive into, in the folder `dirFd`; false with errno set when none can be made.
bool openReceived(int dirFd, ReceivedFile& file, Naming naming = Naming::UnnamedIfPossible);

// Gives the whole file the name `name` in the folder, with the permissions a new file gets
// (0666 less the umask). A file of that name stays unless `replace`; a symbolic link of that
// name is replaced, never followed. 0, else the errno (EEXIST: a file of that name is there).
int keepReceived(int dirFd, const ReceivedFile& file, const std::string& name, bool replace);

// The file closed, and its temporary name removed; safe to call more than once.
void discardReceived(int dirFd, ReceivedFile& file);

// Removes what runs that were killed left in the folder: temporary files of this user whose
// program runs no more.
void removeLeftovers(int dirFd);

}  // namespace calculator_link
