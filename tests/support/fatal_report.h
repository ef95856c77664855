// The report a fatal error leaves on standard output, as the DOS runtime printed it: "Runtime
// error 160 at 0000:1A2F.\r\n", the exit code in three digits, then an address of no meaning here.
#pragma once

#include <cstdio>
#include <regex>
#include <string>

#include <gtest/gtest.h>

namespace support {

// The report for `exitCode` as a regular expression, for a match within a longer text.
inline std::string fatalReportPattern(int exitCode) {
  char code[8];
  std::snprintf(code, sizeof code, "%03d", exitCode);
  return std::string("Runtime error ") + code + " at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n";
}

// Whether `text` is the report for `exitCode` and nothing else.
inline ::testing::AssertionResult isFatalReport(const std::string& text, int exitCode) {
  if (std::regex_match(text, std::regex(fatalReportPattern(exitCode))))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "not the report of error " << exitCode << ": \""
                                       << text << "\"";
}

}  // namespace support
