// The names the calculator takes, and the names files and variables get from each other.
#include "calculator-link/calculator_names.h"

#include <gtest/gtest.h>

namespace calculator_link {
namespace {

TEST(CalculatorNames, TakesWhatTheCalculatorTakes) {
  struct Case {
    const char* name;
    const char* refusalHas;  // "" for a name the calculator takes
  };
  const Case cases[] = {
      {"HELLO", ""},
      {"hello2", ""},
      {"HELLO.APP", ""},  // the dot is part of the name on the calculator
      {"", "empty"},
      {"2X", "does not start with a letter"},
      {".X", "does not start with a letter"},
      {"A B", "holds a blank"},
      {"A+B", "holds '+'"},
      {"A_B", "holds '_'"},   // the unit sign
      {"A\\B", "holds '\\'"},
      {"A{B}", "holds '{'"},
      {"A;B", "holds ';'"},
      {"A,B", "holds ','"},
      {"A\tB", "holds a byte 9"},
      {"A\xCE\xB1", "holds a byte 206"},  // UTF-8 α: not one of the calculator's bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string refusal = nameRefusal(c.name);
    if (*c.refusalHas == 0)
      EXPECT_EQ(refusal, "");
    else
      EXPECT_NE(refusal.find(c.refusalHas), std::string::npos) << refusal;
  }
}

TEST(CalculatorNames, FilesAndVariables) {
  struct Case {
    const char* path;
    const char* variable;
  };
  const Case cases[] = {
      {"HELLO.APP", "HELLO"}, {"dir/CLOCK.APP", "CLOCK"}, {"HELLO", "HELLO"},
      {"A.B.APP", "A.B"},     {"./x.y/PROG", "PROG"},     {"dir/.hidden", ".hidden"},
  };
  for (const Case& c : cases) EXPECT_EQ(variableNameFor(c.path), c.variable) << c.path;
  EXPECT_EQ(fileNameFor("CLOCK"), "CLOCK.APP");
  EXPECT_EQ(fileNameFor("HELLO.APP"), "HELLO.APP");
  EXPECT_EQ(fileNameFor("prog.app"), "prog.app");
}

}  // namespace
}  // namespace calculator_link
