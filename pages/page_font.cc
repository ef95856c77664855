// Finds the pages' font through fontconfig, for cairo's drawings and where the build found none.
#include "pages/page_font.h"

#include <string>

#include "os/fatal.h"

namespace pages {

FcPattern* matchPageFont() {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(kFontFamily));
  if (!pattern || !FcConfigSubstitute(nullptr, pattern, FcMatchPattern))
    os::fatalError(1, "fontconfig cannot look up fonts");
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  FcChar8* family = nullptr;
  if (!match || FcPatternGetString(match, FC_FAMILY, 0, &family) != FcResultMatch ||
      std::string(reinterpret_cast<char*>(family)) != kFontFamily)
    os::fatalError(1, std::string("the font ") + kFontFamily +
                          " is not installed (Debian: fonts-dejavu-core)");
  return match;
}

}  // namespace pages
