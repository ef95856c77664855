// The output's kind by its file name, and the numbered names of the printouts after the first.
#include "calculator-print/print_settings.h"

#include <iterator>

#include "os/text.h"

namespace calculator_print {
namespace {

// Columns: the extension, the output it asks for.
struct Extension {
  std::string_view extension;
  OutputKind kind;
};
constexpr Extension kExtensions[] = {
    {".pdf", OutputKind::Pdf},
    {".png", OutputKind::Png},
    {".txt", OutputKind::Text},
};
static_assert(std::size(kExtensions) == 3);

}  // namespace

std::optional<OutputKind> outputKindOf(std::string_view path) {
  const std::string_view name = path.substr(path.find_last_of('/') + 1);
  for (const Extension& row : kExtensions)
    if (name.size() > row.extension.size() && os::endsWithIgnoringCase(name, row.extension))
      return row.kind;
  return std::nullopt;
}

std::string numberedPath(const std::string& path, int number) {
  if (number <= 1) return path;
  const size_t dot = path.rfind('.');
  return path.substr(0, dot) + "-" + std::to_string(number) + path.substr(dot);
}

}  // namespace calculator_print
