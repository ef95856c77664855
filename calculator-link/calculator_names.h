// The names of variables on the calculator: which ones it takes, the variable a PC file becomes,
// and the file a variable becomes.
#pragma once

#include <string>
#include <string_view>

namespace calculator_link {

// Why the calculator would refuse `name` as a variable's name, in plain words; empty when it takes
// it. A name starts with a letter and goes on with letters, digits and dots: blanks, operators,
// delimiters and the unit sign make "Invalid Name" on the calculator. Only ASCII is taken, since
// the calculator's own letters (Greek, accented) have no single byte on this side.
std::string nameRefusal(std::string_view name);

// The variable a file goes to: its base name without the extension ("dir/HELLO.APP" is "HELLO",
// "HELLO" stays "HELLO").
std::string variableNameFor(std::string_view path);

// The file a fetched variable is kept in: the name with ".APP", the listing printer's extension,
// unless it already ends so ("CLOCK" is "CLOCK.APP", "HELLO.APP" stays).
std::string fileNameFor(std::string_view variable);

}  // namespace calculator_link
