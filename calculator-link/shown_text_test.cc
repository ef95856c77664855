// Names shown on a terminal: what it would act on escaped, letters of every script as they are.
#include "calculator-link/shown_text.h"

#include <gtest/gtest.h>

namespace calculator_link {
namespace {

TEST(ShownText, ControlBytesEscapedTheRestKept) {
  // Columns: the text, as it is shown.
  const std::pair<std::string, std::string> cases[] = {
      {"HELLO.APP", "HELLO.APP"},
      {"dir/A B;c", "dir/A B;c"},
      {"A\x1b[2JB", "A\\x1B[2JB"},     // ESC: a screen cleared
      {std::string("a\0b", 3), "a\\x00b"},
      {"line\nend\r\t\x7f", "line\\x0Aend\\x0D\\x09\\x7F"},
      {"Gr\xc3\xbc\xc3\x9f" "e \xce\xb1 \xe2\x82\xac \xf0\x9f\x98\x80",
       "Gr\xc3\xbc\xc3\x9f" "e \xce\xb1 \xe2\x82\xac \xf0\x9f\x98\x80"},  // ü ß α € and an emoji
      {"a\xc2\x9b" "b", "a\\xC2\\x9Bb"},  // U+009B, a terminal's CSI
      {"\x9b" "2J", "\\x9B2J"},           // the same as one raw byte
      {"\xc3", "\\xC3"},                  // a character cut short
      {"\xc0\xaf", "\\xC0\\xAF"},         // an overlong slash
      {"\xed\xa0\x80", "\\xED\\xA0\\x80"},  // a surrogate
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(shown(text), expected) << expected;
}

}  // namespace
}  // namespace calculator_link
