// Tests of the job options and paper that a CUPS job gives the listing filter.
#include "cups-filter/job_options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

namespace cups_filter {
namespace {

using pages::Paper;

TEST(PaperForMedia, NamesOfEveryKindForBothSheetsAndNoneForOthers) {
  struct Case {
    const char* name;
    std::optional<Paper> paper;
  };
  const Case cases[] = {
      {"iso_a4_210x297mm", Paper::A4},      {"A4", Paper::A4},
      {"a4", Paper::A4},                    {"na_letter_8.5x11in", Paper::Letter},
      {"Letter", Paper::Letter},            {"letter", Paper::Letter},
      {"na_legal_8.5x14in", std::nullopt},  {"A5", std::nullopt},
      {"Legal", std::nullopt},              {"", std::nullopt},
      {"tray-1", std::nullopt},           {"A4.Fullbleed", Paper::A4},
      {"iso-a4", Paper::A4},                {"na-letter", Paper::Letter},
      {"iso_a5_148x210mm", std::nullopt},   {"custom_mine_8.27x11.69in", Paper::A4},
      {"om_small-photo_100x150mm", std::nullopt}, {"iso_a4_210x297", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(paperForMedia(c.name), c.paper) << c.name;
}

TEST(ReadJobOptions, AuthorKeepHeadAndDeskJetAsBareNamesOrYesAndNo) {
  struct Case {
    const char* options;
    bool author;
    bool keepHead;
    bool refused;
    bool deskjet = false;
  };
  const Case cases[] = {
      {"", false, false, false},
      {"hp48-author", true, false, false},
      {"hp48-keep-head", false, true, false},
      {"hp48-author=true hp48-keep-head=yes", true, true, false},
      {"hp48-author=false hp48-keep-head=off", false, false, false},
      {"hp48-author=ON hp48-keep-head=0", true, false, false},
      {"hp48-author=maybe", false, false, true},
      {"job-uuid=urn:uuid:1 number-up=1 hp48-keep-head=1", false, true, false},
      {"hp48-author='yes' nohp48-keep-head", true, false, false},
      {"HP48-Author=On hp48-keep-head hp48-keep-head=false", true, false, false},
      {"job-name=\"a hp48-author b\" hp48-keep-head", false, true, false},
      {"title=a\\ hp48-author hp48-keep-head", false, true, false},
      {"media-col={media-size={x-dimension=21000 y-dimension=29700}} hp48-author", true, false,
       false},
      {"hp48-deskjet", false, false, false, true},
      {"hp48-deskjet=no hp48-author", true, false, false, false},
      {"hp48-deskjet=often", false, false, true, false},
  };
  for (const Case& c : cases) {
    FilterJob job = readJobOptions(c.options, "");
    EXPECT_EQ(job.settings.authorMode, c.author) << c.options;
    EXPECT_EQ(job.settings.keepHead, c.keepHead) << c.options;
    EXPECT_EQ(!job.problem.empty(), c.refused) << c.options << ": " << job.problem;
    EXPECT_EQ(job.look == pages::Look::DeskJet, c.deskjet) << c.options;
  }
}

// The job's PageSize or media first; without either, the PPD's default page size.
TEST(ReadJobOptions, PaperFromTheJobElseFromThePpd) {
  std::filesystem::path ppd =
      std::filesystem::temp_directory_path() / ("job_options_test_" + std::to_string(getpid()));
  std::ofstream(ppd) << "*PPD-Adobe: \"4.3\"\n*OpenUI *PageSize: PickOne\n"
                        "*DefaultPageSize: Letter\r\n*PageSize A4: \"\"\n";
  struct Case {
    const char* options;
    bool withPpd;
    std::optional<Paper> paper;
  };
  const Case cases[] = {
      {"", true, Paper::Letter},
      {"", false, std::nullopt},
      {"PageSize=A4", true, Paper::A4},
      {"media=iso_a4_210x297mm", true, Paper::A4},
      {"media=tray-1,A4", true, Paper::A4},
      {"media=na_legal_8.5x14in", true, std::nullopt},
      {"PageSize=Letter media=A4", false, Paper::Letter},
  };
  for (const Case& c : cases) {
    FilterJob job = readJobOptions(c.options, c.withPpd ? ppd.string() : "");
    EXPECT_EQ(job.paper, c.paper) << c.options << (c.withPpd ? " with the PPD" : "");
  }
  std::filesystem::remove(ppd);
}

}  // namespace
}  // namespace cups_filter
