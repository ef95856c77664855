// Finds the pages' font through fontconfig, for cairo's drawings and where the build found none,
// and measures its glyphs' ink.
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

hb_blob_t* loadPageFont(const char* path) {
  hb_blob_t* blob = path == nullptr ? nullptr : hb_blob_create_from_file_or_fail(path);
  if (blob) return blob;
  FcPattern* match = matchPageFont();
  FcChar8* file = nullptr;
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
    blob = hb_blob_create_from_file_or_fail(reinterpret_cast<char*>(file));
  FcPatternDestroy(match);
  if (!blob)
    os::fatalError(1, std::string("the font ") + kFontFamily +
                          " is not installed (Debian: fonts-dejavu-core)");
  return blob;
}

InkBox unite(const InkBox& a, const InkBox& b) {
  return {std::min(a.left, b.left), std::max(a.right, b.right), std::min(a.bottom, b.bottom),
          std::max(a.top, b.top)};
}

GlyphInk::GlyphInk(hb_font_t* font)
    : font_(font),
      toPoints_(kFontSize / hb_face_get_upem(hb_font_get_face(font))),
      boxes_(hb_face_get_glyph_count(hb_font_get_face(font))),
      known_(boxes_.size(), false) {}

InkBox GlyphInk::of(hb_codepoint_t glyph, char32_t c) {
  InkBox box{};
  if (glyph < boxes_.size() && known_[glyph]) {
    box = boxes_[glyph];
  } else {
    hb_glyph_extents_t e{};
    hb_font_get_glyph_extents(font_, glyph, &e);
    box = {e.x_bearing * toPoints_, (e.x_bearing + e.width) * toPoints_,
           (e.y_bearing + e.height) * toPoints_, e.y_bearing * toPoints_};
    if (glyph < boxes_.size()) {
      boxes_[glyph] = box;
      known_[glyph] = true;
    }
  }
  const double raise = raiseOf(c);
  return {box.left, box.right, box.bottom + raise, box.top + raise};
}

CellFit fitInCell(const InkBox& ink) {
  constexpr double kTop = kBaseline;                  // the line's top, above the baseline
  constexpr double kBottom = kBaseline - kLinePitch;  // the next line's top, below it
  if (ink.top <= kTop + kInkTolerance && ink.bottom >= kBottom - kInkTolerance &&
      ink.left >= -kInkTolerance && ink.right <= kColumnPitch + kInkTolerance)
    return {1, 0};
  double scale = 1;
  if (ink.top > kTop) scale = std::min(scale, kTop / ink.top);
  if (ink.bottom < kBottom) scale = std::min(scale, kBottom / ink.bottom);
  const double width = ink.right - ink.left;
  if (width > kColumnPitch) scale = std::min(scale, kColumnPitch / width);
  // Scaled about the cell's centre, then moved into the column where it would reach out of it.
  double offset = (1 - scale) * kColumnPitch / 2;
  const double left = offset + scale * ink.left;
  const double right = offset + scale * ink.right;
  if (left < 0) offset -= left;
  else if (right > kColumnPitch) offset -= right - kColumnPitch;
  return {scale, offset};
}

}  // namespace pages
