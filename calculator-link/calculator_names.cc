// The calculator's rules for variable names, and how names map to PC files.
#include "calculator-link/calculator_names.h"

#include "listing/app_name.h"

namespace calculator_link {
namespace {

constexpr bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string nameRefusal(std::string_view name) {
  if (name.empty()) return "a name cannot be empty";
  if (!isLetter(name.front()))
    return "'" + std::string(name) + "' does not start with a letter";
  for (char c : name) {
    if (isLetter(c) || isDigit(c) || c == '.') continue;
    const unsigned char u = static_cast<unsigned char>(c);
    std::string shown = u > 32 && u < 127 ? "'" + std::string(1, c) + "'" : "a byte " +
                                                                                std::to_string(u);
    if (c == ' ') shown = "a blank";
    return "'" + std::string(name) + "' holds " + shown +
           ": a calculator name has only letters A to Z, digits and dots, and begins with a "
           "letter";
  }
  return "";
}

std::string variableNameFor(std::string_view path) {
  const size_t slash = path.rfind('/');
  std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = base.rfind('.');
  if (dot != std::string_view::npos && dot > 0) base = base.substr(0, dot);
  return std::string(base);
}

std::string fileNameFor(std::string_view variable) {
  if (listing::hasAppExtension(variable)) return std::string(variable);
  return listing::appFileName(variable);
}

}  // namespace calculator_link
