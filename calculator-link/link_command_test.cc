// hp48link's command line: options before or after the verb, the port's sources in their order,
// and each mistake in plain words.
#include "calculator-link/link_command.h"

#include <gtest/gtest.h>

namespace calculator_link {
namespace {

TEST(LinkCommand, OptionsBeforeOrAfterTheVerb) {
  const std::vector<std::vector<std::string>> forms = {
      {"-l", "/dev/ttyS0", "-b", "2400", "-c", "1", "get", "A", "B", "-o", "out", "--force"},
      {"get", "A", "-l/dev/ttyS0", "B", "--speed=2400", "--checksum", "1", "--output=out", "-f"},
      {"--port", "/dev/ttyS0", "get", "-b2400", "-c1", "A", "-o", "out", "B", "--force"},
  };
  for (const auto& args : forms) {
    const ParsedCommand p = parseLinkCommand(args, "/dev/ttyUSB3");
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.command.verb, Verb::Get);
    EXPECT_EQ(p.command.operands, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(p.command.port, "/dev/ttyS0");
    EXPECT_EQ(p.command.speed, 2400);
    EXPECT_EQ(p.command.checksum, 1);
    EXPECT_EQ(p.command.outputDir, "out");
    EXPECT_TRUE(p.command.force);
    EXPECT_FALSE(p.command.print);
  }
}

TEST(LinkCommand, DefaultsAndThePortVariable) {
  ParsedCommand p = parseLinkCommand({"send", "HELLO", "--as", "HI"}, nullptr);
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.command.verb, Verb::Send);
  EXPECT_EQ(p.command.asName, "HI");
  EXPECT_EQ(p.command.port, "/dev/ttyUSB0");
  EXPECT_EQ(p.command.speed, 9600);
  EXPECT_EQ(p.command.checksum, 3);
  EXPECT_EQ(p.command.outputDir, ".");
  EXPECT_EQ(parseLinkCommand({"send", "X"}, "/dev/ttyACM0").command.port, "/dev/ttyACM0");
  EXPECT_EQ(parseLinkCommand({"send", "X"}, "").command.port, "/dev/ttyUSB0");
  // After "--" a file may begin with a dash.
  p = parseLinkCommand({"send", "--", "-odd"}, nullptr);
  EXPECT_EQ(p.command.operands, std::vector<std::string>{"-odd"});
  EXPECT_EQ(parseLinkCommand({"get", "X", "--help"}, nullptr).command.verb, Verb::Help);
  EXPECT_EQ(parseLinkCommand({"--version"}, nullptr).command.verb, Verb::Version);
  EXPECT_EQ(parseLinkCommand({"/?"}, nullptr).command.verb, Verb::Help);
  EXPECT_TRUE(parseLinkCommand({"get", "PROG", "-p"}, nullptr).command.print);
  EXPECT_FALSE(parseLinkCommand({"send", "PROG"}, nullptr).command.raw);
  EXPECT_TRUE(parseLinkCommand({"--raw", "send", "PROG"}, nullptr).command.raw);
}

TEST(LinkCommand, PrintTakesItsOutputAndHowAPrintoutEnds) {
  ParsedCommand p = parseLinkCommand({"print", "-l", "/dev/ttyS1", "-b", "2400", "-o",
                                      "out/Screen.PNG", "--once", "--pause=2.5", "--paper",
                                      "letter"},
                                     nullptr);
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.command.verb, Verb::Print);
  const calculator_print::PrintSettings& s = p.command.printing;
  EXPECT_EQ(s.port, "/dev/ttyS1");
  EXPECT_EQ(s.speed, 2400);
  EXPECT_EQ(s.output, calculator_print::OutputKind::Png);
  EXPECT_EQ(s.outputPath, "out/Screen.PNG");
  EXPECT_TRUE(s.once);
  EXPECT_EQ(s.pauseMs, 2500);
  EXPECT_EQ(s.paper, pages::Paper::Letter);
  // Without -o the printer LPT1 names, or the one --to names; the port as for send and get.
  p = parseLinkCommand({"print"}, "/dev/ttyACM0");
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.command.printing.output, calculator_print::OutputKind::Printer);
  EXPECT_EQ(p.command.printing.printer, "");
  EXPECT_EQ(p.command.printing.port, "/dev/ttyACM0");
  EXPECT_EQ(p.command.printing.pauseMs, calculator_print::kDefaultPauseMs);
  EXPECT_FALSE(p.command.printing.once);
  p = parseLinkCommand({"--to", "socket://deskjet", "print"}, nullptr);
  EXPECT_EQ(p.command.printing.printer, "socket://deskjet");
}

TEST(LinkCommand, MistakesInPlainWords) {
  struct Case {
    std::vector<std::string> args;
    const char* said;
  };
  const Case cases[] = {
      {{}, "send, get or print what?"},
      {{"put", "X"}, "unknown command 'put'"},
      {{"send"}, "send which file?"},
      {{"get"}, "get which variable?"},
      {{"get", "X", "-x"}, "unknown option '-x'"},
      {{"get", "X", "-l"}, "option '-l' needs a value"},
      {{"get", "X", "-b", "19200"}, "1200, 2400, 4800 or 9600 bps, not '19200'"},
      {{"get", "X", "-c", "4"}, "1, 2 or 3, not '4'"},
      {{"get", "X", "--force=yes"}, "'--force' takes no value"},
      {{"send", "X", "-o", "dir"}, "go with get, not send"},
      {{"send", "X", "--print"}, "go with get, not send"},
      {{"get", "X", "--as", "Y"}, "--as goes with send"},
      {{"get", "X", "--raw"}, "--raw goes with send"},
      {{"send", "A", "B", "--as", "Y"}, "--as names one file"},
      {{"get", "A", "B", "--print"}, "one listing at a time"},
      {{"print", "X"}, "print takes no names"},
      {{"print", "-o", "screen.pcl"}, "must end in .pdf, .png or .txt"},
      {{"print", "-o", "a.pdf", "--to", "cups:"}, "a file or a printer, not both"},
      {{"print", "--pause", "0.1"}, "0.5 to 60 seconds, not '0.1'"},
      {{"print", "--pause", "4s"}, "0.5 to 60 seconds, not '4s'"},
      {{"print", "--paper", "A5"}, "unknown paper 'A5'"},
      {{"print", "--force"}, "go with send and get"},
      {{"print", "--raw"}, "go with send and get"},
      {{"get", "X", "--once"}, "go with print"},
  };
  for (const Case& c : cases) {
    const ParsedCommand p = parseLinkCommand(c.args, nullptr);
    EXPECT_NE(p.error.find(c.said), std::string::npos) << p.error;
  }
}

}  // namespace
}  // namespace calculator_link
