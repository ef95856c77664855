// The pclpreview program as a user runs it: real files, standard input, pdfinfo on its PDFs.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

extern char** environ;

namespace {

using testsupport::readFile;
using testsupport::writeFile;

struct Result {
  int exitCode;
  std::string out;
  std::string err;
};

class PclpreviewProgram : public testing::Test {
 protected:
  // Runs pclpreview with `args`, standard input from `stdinPath`, standard output to `stdoutPath`
  // (captured when empty), and the environment changed by "NAME=value" or a bare "NAME" (removed).
  Result run(std::vector<std::string> args, const std::string& stdinPath = "/dev/null",
             const std::vector<std::string>& env = {}, std::string stdoutPath = "") {
    std::string errPath = dir_ + "/stderr";
    bool captured = stdoutPath.empty();
    if (captured) stdoutPath = dir_ + "/stdout";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A device is opened as it is: nothing may be created or cut in its place.
    for (const std::string& path : {stdinPath, stdoutPath}) {
      if (path.starts_with("/dev/")) {
        EXPECT_TRUE(testsupport::isCharacterDevice(path));
      }
    }
    const int outFlags = stdoutPath.starts_with("/dev/") ? O_WRONLY : O_WRONLY | O_CREAT | O_TRUNC;
    posix_spawn_file_actions_addopen(&actions, 0, stdinPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), outFlags, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
      std::string entry = *e;
      bool replaced = false;
      for (const std::string& change : env) {
        std::string name = change.substr(0, change.find('='));
        if (entry.compare(0, name.size() + 1, name + "=") == 0) replaced = true;
      }
      if (!replaced) environment.push_back(entry);
    }
    for (const std::string& change : env)
      if (change.find('=') != std::string::npos) environment.push_back(change);
    args.insert(args.begin(), PCLPREVIEW_BIN);
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid;
    int spawned = posix_spawn(&pid, PCLPREVIEW_BIN, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0);
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by a signal: " << WTERMSIG(status);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, captured ? readFile(stdoutPath) : "",
            readFile(errPath)};
  }

  std::string fixture(const std::string& name, const std::string& bytes) {
    std::string path = dir_ + "/" + name;
    writeFile(path, bytes);
    return path;
  }

  testsupport::TempDir tempDir_{"pclpreview_cli"};
  std::string dir_ = tempDir_.path();
};

std::string pdfInfo(const std::string& pdf) {
  std::string out;
  FILE* pipe = popen(("pdfinfo " + pdf + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// The "Pages:" figure of pdfinfo's report, -1 without one.
int pageCount(const std::string& info) {
  size_t at = info.find("Pages:");
  if (at == std::string::npos) return -1;
  return std::stoi(info.substr(at + 6));
}

TEST_F(PclpreviewProgram, SkipsUnknownEscapeSequencesAndSaysSoOnce) {
  std::string in = fixture("job.pcl",
                           "\x1b" "E\x1b&l0o26a0E\x1b*t300R\x1b*r1A\x1b*b4W\x1b\x0c\r\n"
                           "\x1b*rB\x1b(10U \xae\x1a\xaf\x0c");
  Result r = run({in});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, " «→»\n");
  EXPECT_EQ(r.err, "pclpreview: skipped 5 escape sequences that a text page does not use\n");
}

TEST_F(PclpreviewProgram, BadInputGivesAMessageOrAnEmptyPage) {
  std::string noise;
  uint32_t x = 12345;
  for (int i = 0; i < 200000; ++i) {
    x = x * 1103515245 + 12345;
    noise += static_cast<char>(x >> 24);
  }
  struct Row {
    std::string name;
    std::string bytes;
    std::string out;     // the text view; "*" for any
    std::string err;     // a part of standard error
    int pages;           // of the PDF; 0 for at least one
  };
  const Row rows[] = {
      {"truncated", "AB\x1b(s1", "AB\n", "ends inside an escape sequence", 1},
      {"truncated-data", "AB\x1b*b400Wxyz", "AB\n", "ends inside an escape sequence", 1},
      {"empty", "", "", "the stream is empty: one empty page", 1},
      {"noise", noise, "*", "", 0},
  };
  for (const Row& row : rows) {
    std::string in = fixture(row.name, row.bytes);
    Result text = run({"--text"}, in);
    EXPECT_EQ(text.exitCode, 0) << row.name;
    if (row.out != "*") {
      EXPECT_EQ(text.out, row.out) << row.name;
    }
    EXPECT_NE(text.err.find(row.err), std::string::npos) << row.name << ": " << text.err;
    std::string pdf = dir_ + "/" + row.name + ".pdf";
    Result image = run({"-o", pdf, in});
    EXPECT_EQ(image.exitCode, 0) << row.name;
    int pages = pageCount(pdfInfo(pdf));
    if (row.pages > 0) {
      EXPECT_EQ(pages, row.pages) << row.name;
    } else {
      EXPECT_GE(pages, 1) << row.name;
    }
  }
}

TEST_F(PclpreviewProgram, ReadsAFileOrStandardInput) {
  std::string in = fixture("job.pcl", "\xae\x0c");
  EXPECT_EQ(run({in}).out, "«\n");
  EXPECT_EQ(run({}, in).out, "«\n");
  EXPECT_EQ(run({"-"}, in).out, "«\n");
  EXPECT_EQ(run({"--text", "-o", dir_ + "/x.pdf"}, in).out, "«\n");
  EXPECT_EQ(run({"-o", dir_ + "/x.pdf"}, in).out, "");
}

TEST_F(PclpreviewProgram, PaperComesFromTheOptionThenTheSystemThenA4) {
  std::string in = fixture("job.pcl", "A\x0c");
  std::string pdf = dir_ + "/p.pdf";
  struct Row {
    std::vector<std::string> options;
    std::string papersize;  // PAPERSIZE for libpaper; "" removes it
    std::string size;       // as pdfinfo gives it
  };
  const Row rows[] = {
      {{"--paper", "letter"}, "a4", "612 x 792 pts (letter)"},
      {{"--paper=A4"}, "letter", "595.276 x 841.89 pts (A4)"},
      {{}, "letter", "612 x 792 pts (letter)"},
      {{}, "a4", "595.276 x 841.89 pts (A4)"},
      {{}, "legal", "595.276 x 841.89 pts (A4)"},
  };
  for (const Row& row : rows) {
    std::vector<std::string> args = row.options;
    args.insert(args.end(), {"-o", pdf, in});
    Result r = run(args, "/dev/null", {"PAPERSIZE=" + row.papersize});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(pdfInfo(pdf).find(row.size), std::string::npos) << row.papersize;
  }
}

TEST_F(PclpreviewProgram, CommandLineErrorsAndHelp) {
  std::string in = fixture("job.pcl", "A");
  struct Row {
    std::vector<std::string> args;
    int exitCode;
    std::string err;  // a part of standard error
  };
  const Row rows[] = {
      {{"--paper", "legal", in}, 2, "unknown paper 'legal' (A4 or letter)"},
      {{"-o", dir_ + "/out.txt", in}, 2, "must end in .pdf or .png"},
      {{"-o"}, 2, "needs an argument"},
      {{"--colour"}, 2, "unknown option '--colour'"},
      {{in, in}, 2, "only one input file"},
      {{dir_ + "/missing.pcl"}, 2, "cannot open " + dir_ + "/missing.pcl: No such file"},
      {{"-o", dir_ + "/no/such/dir/x.pdf", in}, 3, "cannot create"},
  };
  for (const Row& row : rows) {
    Result r = run(row.args);
    EXPECT_EQ(r.exitCode, row.exitCode) << row.err;
    EXPECT_NE(r.err.find(row.err), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << "standard output holds only the text view";
  }
  Result help = run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("Usage: pclpreview [OPTION]... [FILE]\n", 0), 0u);
  EXPECT_NE(help.out.find("NAME-1.png"), std::string::npos);
  // It reads on an 80-column terminal without wrapping.
  std::istringstream helpLines(help.out);
  for (std::string line; std::getline(helpLines, line);) EXPECT_LT(line.size(), 80u) << line;
  EXPECT_EQ(run({"-h"}).out, help.out);
  Result version = run({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out.rfind("pclpreview ", 0), 0u);
}

// Through pipes, as from a printer stream still being written: a page's text comes out when its
// form feed arrives, before the stream ends.
TEST_F(PclpreviewProgram, WritesEachPageWhenItEnds) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, fd);
  char name[] = PCLPREVIEW_BIN;
  char text[] = "--text";
  char* argv[] = {name, text, nullptr};
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, PCLPREVIEW_BIN, &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  auto readSome = [&out]() {
    pollfd ready{out[0], POLLIN, 0};
    // A generous bound, only so that a program that holds pages back fails instead of hanging.
    EXPECT_EQ(poll(&ready, 1, 30000), 1) << "no output before the stream ended";
    char buffer[256];
    ssize_t n = ready.revents ? read(out[0], buffer, sizeof buffer) : 0;
    return std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
  };
  ASSERT_EQ(write(in[1], "A\f", 2), 2);
  EXPECT_EQ(readSome(), "A\n");
  ASSERT_EQ(write(in[1], "B", 1), 1);
  close(in[1]);
  std::string rest;
  for (std::string part; !(part = readSome()).empty();) rest += part;
  EXPECT_EQ(rest, "\f B\n");
  close(out[0]);
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(PclpreviewProgram, FullDiskIsAFatalError) {
  std::string in = fixture("job.pcl", "A\x0c");
  Result r = run({in}, "/dev/null", {}, "/dev/full");
  EXPECT_EQ(r.exitCode, 101);
  EXPECT_NE(r.err.find("pclpreview: cannot write to standard output: No space left on device"),
            std::string::npos)
      << r.err;
  // A PDF on a full disk.
  std::string pdf = dir_ + "/full.pdf";
  ASSERT_TRUE(testsupport::isCharacterDevice("/dev/full"));
  std::filesystem::create_symlink("/dev/full", pdf);
  Result image = run({"-o", pdf, in});
  EXPECT_EQ(image.exitCode, 101);
  EXPECT_NE(image.err.find("pclpreview: cannot write to " + pdf), std::string::npos) << image.err;
}

}  // namespace
