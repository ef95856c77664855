// The filter's job options read from CUPS's fifth argument and the queue's PPD.
#include "cups-filter/job_options.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>

#include "os/text.h"

namespace cups_filter {

namespace {

using pages::Paper;

// The job's options by name in small letters, as CUPS writes them into the filter's fifth
// argument: "name=value" with the value bare, quoted ('...' or "...") or a collection ({...}),
// a backslash keeping the next character; a bare name is true, "noNAME" makes NAME false. A name
// given twice keeps its last value.
using JobOptions = std::map<std::string, std::string>;

std::string smallLetters(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

JobOptions parseOptions(std::string_view text) {
  JobOptions options;
  size_t at = 0;
  for (;;) {
    while (at < text.size() && isBlank(text[at])) ++at;
    if (at == text.size()) return options;
    const size_t nameStart = at;
    while (at < text.size() && text[at] != '=' && !isBlank(text[at])) ++at;
    const std::string name = smallLetters(text.substr(nameStart, at - nameStart));
    if (at == text.size() || text[at] != '=') {
      if (name.starts_with("no") && name.size() > 2)
        options[name.substr(2)] = "false";
      else if (!name.empty())
        options[name] = "true";
      continue;
    }
    ++at;  // the "="
    std::string value;
    int depth = 0;  // inside braces
    char quote = 0;
    for (; at < text.size(); ++at) {
      const char c = text[at];
      if (c == '\\' && at + 1 < text.size()) {
        value += text[++at];
      } else if (quote != 0) {
        if (c == quote)
          quote = 0;
        else
          value += c;
      } else if (c == '\'' || c == '"') {
        quote = c;
      } else if (depth == 0 && isBlank(c)) {
        break;
      } else {
        if (c == '{') ++depth;
        if (c == '}' && depth > 0) --depth;
        value += c;
      }
    }
    if (!name.empty()) options[name] = value;
  }
}

const std::string* optionValue(const JobOptions& options, std::string_view name) {
  auto found = options.find(std::string(name));
  return found == options.end() ? nullptr : &found->second;
}

// The boolean job option's value: unset false, a bare name true.
bool yesOrNo(const JobOptions& options, std::string_view name, std::string& problem) {
  const std::string* value = optionValue(options, name);
  if (value == nullptr) return false;
  for (const char* yes : {"", "true", "yes", "on", "1"})
    if (os::equalsIgnoringCase(*value, yes)) return true;
  for (const char* no : {"false", "no", "off", "0"})
    if (os::equalsIgnoringCase(*value, no)) return false;
  problem = "the job option " + std::string(name) + " takes true or false, not \"" + *value + "\"";
  return false;
}

// The PPD's "*DefaultPageSize: NAME", "" when it has none.
std::string ppdDefaultPageSize(const std::string& ppdPath) {
  std::ifstream ppd(ppdPath);
  constexpr std::string_view key = "*DefaultPageSize:";
  for (std::string line; std::getline(ppd, line);) {
    if (!line.starts_with(key)) continue;
    std::string name = line.substr(key.size());
    const size_t first = name.find_first_not_of(" \t");
    const size_t last = name.find_last_not_of(" \t\r");
    return first == std::string::npos ? "" : name.substr(first, last - first + 1);
  }
  return "";
}

}  // namespace

FilterJob readJobOptions(const std::string& options, const std::string& ppdPath) {
  FilterJob job;
  const JobOptions parsed = parseOptions(options);
  job.settings.authorMode = yesOrNo(parsed, kAuthorOption, job.problem);
  job.settings.keepHead = yesOrNo(parsed, kKeepHeadOption, job.problem);
  if (yesOrNo(parsed, kDeskJetOption, job.problem)) job.look = pages::Look::DeskJet;
  // The job's own choice first: a PPD page size, or IPP media, which may list a size and a
  // source ("iso_a4_210x297mm,tray-1").
  if (const std::string* size = optionValue(parsed, "pagesize")) {
    job.paper = paperForMedia(*size);
  } else if (const std::string* media = optionValue(parsed, "media")) {
    std::string_view rest = *media;
    while (!job.paper && !rest.empty()) {
      const size_t comma = rest.find(',');
      job.paper = paperForMedia(rest.substr(0, comma));
      rest = comma == std::string_view::npos ? "" : rest.substr(comma + 1);
    }
  } else if (!ppdPath.empty()) {
    job.paper = paperForMedia(ppdDefaultPageSize(ppdPath));
  }
  return job;
}

}  // namespace cups_filter
