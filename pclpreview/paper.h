// Which paper the pages are laid out on: the --paper option, else the system's default paper.
#pragma once

#include <optional>
#include <string_view>

#include "pclpreview/page_layout.h"

namespace pclpreview {

// "A4" or "letter", in any letter case; nothing for other names.
std::optional<Paper> paperFromName(std::string_view name);

// The system's default paper as libpaper reports it (PAPERSIZE, PAPERCONF, /etc/papersize), when
// it is A4 or letter; nothing otherwise.
std::optional<Paper> systemPaper();

}  // namespace pclpreview
