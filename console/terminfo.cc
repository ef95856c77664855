// The terminal type's compiled terminfo entry, read for whether the terminal can place the cursor.
#include "console/terminfo.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace console {
namespace {

// Where Debian's ncurses keeps the system's entries.
constexpr const char* kSystemFolders[] = {
    "/etc/terminfo",
    "/lib/terminfo",
    "/usr/share/terminfo",
};
static_assert(std::size(kSystemFolders) == 3);

// The compiled entry's header: six 16-bit little-endian numbers, the first its magic.
constexpr size_t kHeaderBytes = 12;
constexpr int kMagicShortNumbers = 0432;  // numbers of 16 bits
constexpr int kMagicWideNumbers = 01036;  // numbers of 32 bits (ncurses 6.1 and later)
constexpr int kCursorAddress = 10;        // cup's index among the string capabilities
constexpr std::streamsize kLongestEntry = 1 << 16;
constexpr const char* kDumb = "dumb";  // no entry needed to know that one

// The 16-bit little-endian number at `at`, -1 past the end.
int numberAt(const std::string& bytes, size_t at) {
  if (at + 2 > bytes.size()) return -1;
  const auto low = static_cast<uint8_t>(bytes[at]);
  const auto high = static_cast<uint8_t>(bytes[at + 1]);
  return static_cast<int16_t>(static_cast<uint16_t>(low | high << 8));
}

// What a compiled entry says of cup; Unknown for bytes that are no entry.
CursorAddressing readEntry(const std::string& bytes) {
  if (bytes.size() < kHeaderBytes) return CursorAddressing::Unknown;
  const int magic = numberAt(bytes, 0);
  const int namesSize = numberAt(bytes, 2);
  const int boolCount = numberAt(bytes, 4);
  const int numberCount = numberAt(bytes, 6);
  const int stringCount = numberAt(bytes, 8);
  if ((magic != kMagicShortNumbers && magic != kMagicWideNumbers) || namesSize < 0 ||
      boolCount < 0 || numberCount < 0 || stringCount < 0)
    return CursorAddressing::Unknown;
  size_t at = kHeaderBytes + static_cast<size_t>(namesSize) + static_cast<size_t>(boolCount);
  at += at % 2;  // the numbers start on an even byte
  at += static_cast<size_t>(numberCount) * (magic == kMagicWideNumbers ? 4 : 2);
  if (at + static_cast<size_t>(stringCount) * 2 > bytes.size()) return CursorAddressing::Unknown;
  if (stringCount <= kCursorAddress) return CursorAddressing::No;
  // -1: absent, -2: cancelled.
  return numberAt(bytes, at + 2 * kCursorAddress) >= 0 ? CursorAddressing::Yes
                                                      : CursorAddressing::No;
}

// The entry's bytes in one folder: under the name's first letter ("x/xterm") or, as some systems
// keep them, its code in hexadecimal ("78/xterm"). Empty when neither is there.
std::string entryIn(const std::string& folder, std::string_view type) {
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(type.front()));
  for (const std::string& sub : {std::string(1, type.front()), std::string(hex)}) {
    std::ifstream in(folder + "/" + sub + "/" + std::string(type), std::ios::binary);
    if (!in) continue;
    std::string bytes(static_cast<size_t>(kLongestEntry), '\0');
    in.read(bytes.data(), kLongestEntry);
    bytes.resize(static_cast<size_t>(in.gcount()));
    if (!bytes.empty()) return bytes;
  }
  return {};
}

void appendSystemFolders(std::vector<std::string>& folders) {
  folders.insert(folders.end(), std::begin(kSystemFolders), std::end(kSystemFolders));
}

}  // namespace

std::vector<std::string> terminfoFolders() {
  std::vector<std::string> folders;
  const char* own = std::getenv("TERMINFO");
  if (own != nullptr && *own != '\0') folders.emplace_back(own);
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') folders.push_back(std::string(home) + "/.terminfo");
  const char* list = std::getenv("TERMINFO_DIRS");
  bool systemListed = false;
  if (list != nullptr && *list != '\0') {
    std::string_view rest = list;
    for (;;) {
      const size_t colon = rest.find(':');
      const std::string_view member = rest.substr(0, colon);
      if (member.empty() && !systemListed) {
        appendSystemFolders(folders);
        systemListed = true;
      } else if (!member.empty()) {
        folders.emplace_back(member);
      }
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  if (!systemListed) appendSystemFolders(folders);
  return folders;
}

CursorAddressing cursorAddressing(std::string_view type, const std::vector<std::string>& folders) {
  if (type == kDumb) return CursorAddressing::No;
  // A type is a file name: one that would lead out of the folders is no type.
  if (type.empty() || type.find('/') != std::string_view::npos || type == "." || type == "..")
    return CursorAddressing::Unknown;
  for (const std::string& folder : folders) {
    const std::string bytes = entryIn(folder, type);
    if (!bytes.empty()) return readEntry(bytes);
  }
  return CursorAddressing::Unknown;
}

}  // namespace console
