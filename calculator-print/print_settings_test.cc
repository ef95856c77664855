// Tests of the output's kind by its name and the names of the printouts after the first.
#include "calculator-print/print_settings.h"

#include <gtest/gtest.h>

namespace calculator_print {
namespace {

TEST(PrintSettings, OutputKindIsTheExtensionsInAnyLetterCase) {
  EXPECT_EQ(outputKindOf("screen.pdf"), OutputKind::Pdf);
  EXPECT_EQ(outputKindOf("out/SCREEN.PNG"), OutputKind::Png);
  EXPECT_EQ(outputKindOf("stack.Txt"), OutputKind::Text);
  EXPECT_EQ(outputKindOf("screen.pcl"), std::nullopt);
  EXPECT_EQ(outputKindOf(".pdf"), std::nullopt);
  EXPECT_EQ(outputKindOf("dir.pdf/"), std::nullopt);
}

TEST(PrintSettings, LaterPrintoutsAreNumberedBeforeTheExtension) {
  EXPECT_EQ(numberedPath("screen.pdf", 1), "screen.pdf");
  EXPECT_EQ(numberedPath("screen.pdf", 2), "screen-2.pdf");
  EXPECT_EQ(numberedPath("a.b/screen.png", 12), "a.b/screen-12.png");
}

}  // namespace
}  // namespace calculator_print
